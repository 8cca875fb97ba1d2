/*
 * Starts a command on a new pseudo-terminal and carries bytes both ways between it and the caller.
 * The constructor does the whole start: it forks and then waits to learn whether exec worked, so a
 * command that cannot run is reported there. Afterwards the owner alternates wait(), which sleeps
 * on one epoll descriptor, with pump(), which sends input and keys, collects output and notices
 * the end, until pump() returns true. The event mask registered for each descriptor is remembered,
 * so that wait() wakes only for work still to be done.
 */
#include "console/pty_process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "console/error.h"
#include "console/fault_hook.h"

extern char** environ;

namespace kelu {

namespace {

// How much output one pump takes, so that a command that floods the terminal still
// lets the screen and the keys through.
constexpr std::size_t output_per_pump = 64 * 1024;

[[noreturn]] void start_failed(int error) {
    // EAGAIN counts as a lack of memory because fork gives it when a process limit is reached.
    // Other errors, such as ENOENT from exec, become an illegal function call.
    fail(error == ENOMEM || error == EAGAIN ? ErrorCode::out_of_memory : ErrorCode::illegal_function_call);
}

bool starts_with(const char* entry, std::string_view name) {
    return std::string_view(entry).substr(0, name.size()) == name;
}

// "NAME=" of an entry "NAME=value".
std::string entry_name(const std::string& entry) { return entry.substr(0, entry.find('=')) + "="; }

// This program's environment for the command, with a terminal type the emulator
// understands, where they were set the terminal's size, and the extra entries.
std::vector<std::string> command_environment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        if (starts_with(*entry, "TERM=")) continue;
        bool replaced = false;
        // The "=" kept by entry_name makes the match exact: an extra "PATH=/x" drops "PATH=/bin"
        // but leaves "PATHEXT=1" alone.
        for (const std::string& added : extra) replaced = replaced || starts_with(*entry, entry_name(added));
        if (replaced) continue;
        // A program may believe these variables before it asks the terminal, so values from the
        // outer terminal would give it the wrong layout.
        if (starts_with(*entry, "COLUMNS=")) env.push_back("COLUMNS=" + std::to_string(PtyProcess::columns));
        else if (starts_with(*entry, "LINES=")) env.push_back("LINES=" + std::to_string(PtyProcess::rows));
        else env.emplace_back(*entry);
    }
    env.emplace_back("TERM=xterm-256color");
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// The result points into the strings themselves, so the vector must outlive it unchanged. execve
// needs the null pointer at the end.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

void set_flags(int fd, bool nonblocking) {
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    if (nonblocking) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// In the child between fork and exec: only calls that are safe there.
[[noreturn]] void exec_child(int slave, int input_read, int error_write, const char* path, char* const argv[],
                             char* const envp[]) {
    // Keep the descriptors clear of 0 to 2 before those are set.
    slave = fcntl(slave, F_DUPFD_CLOEXEC, 3);
    // A negative number means that there is no input pipe; it stays negative, and standard input
    // becomes the terminal below.
    if (input_read >= 0) input_read = fcntl(input_read, F_DUPFD_CLOEXEC, 3);
    error_write = fcntl(error_write, F_DUPFD_CLOEXEC, 3);
    // Only a session leader without a terminal can take one with TIOCSCTTY. The new session also
    // makes a process group numbered like the child, which the kill calls with a negative pid rely
    // on.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    // dup2 leaves close-on-exec off in the copies, so 0 to 2 survive the exec while their sources
    // close.
    dup2(input_read >= 0 ? input_read : slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    // Marked rather than closed at once, since error_write is still needed if the exec fails.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);

    struct sigaction default_action {};
    // Ignored signals and the signal mask pass through exec, so both are put back to their
    // defaults here.
    default_action.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &default_action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    execve(path, argv, envp);
    int error = errno;
    ssize_t ignored = write(error_write, &error, sizeof error);
    (void)ignored;
    // _exit runs no exit handlers and flushes no stdio buffers, which here are copies of the
    // parent's.
    _exit(127);
}

}  // namespace

PtyProcess::Child::~Child() {
    // Once reaped, the number may belong to another process, so it must not be signalled any more.
    if (pid <= 0 || reaped) return;
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// The input is kept as a pointer and read by later pumps, so the string must stay alive and
// unchanged until it is sent. A null input leaves the command reading the terminal; an empty one
// gives it a pipe that the first pump closes, which reads as end of file.
PtyProcess::PtyProcess(const std::string& path, const std::vector<std::string>& argv, const std::string* input,
                       const std::vector<std::string>& extra_environment)
    : input_(input) {
    // Everything that allocates is done before the fork, because the child may not allocate
    // between fork and exec.
    std::vector<std::string> arguments = argv;
    std::vector<std::string> env = command_environment(extra_environment);
    std::vector<char*> argv_pointers = pointers(arguments);
    std::vector<char*> env_pointers = pointers(env);

    int master_fd, slave_fd;
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    if (openpty(&master_fd, &slave_fd, nullptr, nullptr, &size) < 0) start_failed(errno);
    master_.reset(master_fd);
    UniqueFd slave(slave_fd);
    // Only the master is non-blocking: pump() must not hang on it, while the command expects
    // ordinary blocking reads and writes on its side.
    set_flags(master_fd, true);
    set_flags(slave_fd, false);
    termios modes;
    if (tcgetattr(slave_fd, &modes) == 0) {
        modes.c_iflag |= IUTF8;
        // No job control: a command stopped by Ctrl+Z would never end, nor this wait.
        modes.c_cc[VSUSP] = _POSIX_VDISABLE;
        tcsetattr(slave_fd, TCSANOW, &modes);
    }

    UniqueFd input_read;
    if (input) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) < 0) start_failed(errno);
        input_read.reset(ends[0]);
        input_pipe_.reset(ends[1]);
        set_flags(ends[1], true);
    }

    // The child reports a failed exec here; a successful one closes it unseen.
    int report[2];
    if (pipe2(report, O_CLOEXEC) < 0) start_failed(errno);
    UniqueFd report_read(report[0]);
    UniqueFd report_write(report[1]);

    fault_point(FaultPoint::command);
    pid_t pid = fork();
    if (pid < 0) start_failed(errno);
    if (pid == 0)
        exec_child(slave_fd, input_read.get(), report[1], path.c_str(), argv_pointers.data(), env_pointers.data());
    child_.pid = pid;
    // The parent must drop its copies of the child's ends. An open slave would keep the master
    // from ever reporting EIO, and an open report_write would make the read below wait for good.
    slave.reset();
    input_read.reset();
    report_write.reset();

    int error = 0;
    ssize_t got;
    // This blocks until the exec closes the child's copy, giving 0 bytes, or until an errno
    // arrives.
    while ((got = read(report_read.get(), &error, sizeof error)) < 0 && errno == EINTR) {
    }
    if (got > 0) {
        reap(true);
        start_failed(error);
    }

    // Where the kernel has no pidfd_open this is -1, and pump() does without it. It matters when
    // the command ends while a background process still holds the terminal, since the master then
    // gives no sign.
    pidfd_.reset(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    epoll_.reset(epoll_create1(EPOLL_CLOEXEC));
    if (epoll_.get() < 0) start_failed(errno);
    watch(master_.get(), EPOLLIN, master_events_);
    if (pidfd_.get() >= 0) watch(pidfd_.get(), EPOLLIN, pidfd_events_);
    if (input_pipe_.get() >= 0) watch(input_pipe_.get(), EPOLLOUT, input_events_);
}

PtyProcess::~PtyProcess() = default;

// A registered mask of 0 means that the descriptor is not in the epoll set. Thus 0 to EPOLLIN adds
// it, EPOLLIN to EPOLLIN | EPOLLOUT modifies it, and a change to 0 removes it.
void PtyProcess::watch(int fd, std::uint32_t events, std::uint32_t& registered) {
    if (events == registered) return;
    epoll_event event{};
    event.events = events;
    event.data.fd = fd;
    int op = registered == 0 ? EPOLL_CTL_ADD : events == 0 ? EPOLL_CTL_DEL : EPOLL_CTL_MOD;
    epoll_ctl(epoll_.get(), op, fd, &event);
    registered = events;
}

bool PtyProcess::pump(std::string& output) {
    send_input();
    send_keys();
    // Reaping comes before reading: once the command is known to have ended, all it wrote is
    // already in the terminal, so the read that follows cannot miss its last output.
    if (!child_.reaped) reap(false);
    bool drained = read_output(output);
    // With neither the terminal nor a process descriptor left to wake on, wait for the end.
    if (!child_.reaped && !master_open_ && pidfd_.get() < 0) reap(true);
    watch_master();
    // The descriptor of an ended process stays readable, and would wake every wait() while output
    // is still being drained.
    if (child_.reaped && pidfd_.get() >= 0) watch(pidfd_.get(), 0, pidfd_events_);
    return child_.reaped && drained;
}

// A command that ends without reading all of it closes the pipe: the write then fails
// with EPIPE, and the SIGPIPE it raises is taken here so that it does not end this program.
void PtyProcess::send_input() {
    if (input_pipe_.get() < 0) return;
    sigset_t pipe_signal, old_mask, pending;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);
    sigpending(&pending);
    // A SIGPIPE that was pending before the write is not ours to take.
    bool was_pending = sigismember(&pending, SIGPIPE);

    bool done = false;
    // A full pipe (EAGAIN) leaves the loop with input_sent_ at the first unsent byte, where the
    // next pump goes on.
    while (input_sent_ < input_->size()) {
        ssize_t n = write(input_pipe_.get(), input_->data() + input_sent_, input_->size() - input_sent_);
        if (n > 0) {
            input_sent_ += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n < 0 && errno != EAGAIN) {
                done = true;
                if (errno == EPIPE && !was_pending) {
                    timespec no_wait{};
                    sigtimedwait(&pipe_signal, nullptr, &no_wait);
                }
            }
            break;
        }
    }
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    if (input_sent_ == input_->size()) done = true;
    if (done) {
        // Removal from epoll has to come before the close, as the number no longer names the pipe
        // afterwards.
        watch(input_pipe_.get(), 0, input_events_);
        input_pipe_.reset();
    }
}

// Bytes the terminal does not take at once stay queued, and watch_master() then asks to be woken
// when there is room. After the terminal has closed they are dropped.
void PtyProcess::send(std::string_view bytes) {
    if (master_open_) keys_pending_.append(bytes);
    send_keys();
    watch_master();
}

void PtyProcess::send_keys() {
    while (!keys_pending_.empty() && master_open_) {
        ssize_t n = write(master_.get(), keys_pending_.data(), keys_pending_.size());
        if (n > 0) keys_pending_.erase(0, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR) continue;
        else if (n < 0 && errno == EAGAIN) return;
        else stop_reading();
    }
}

void PtyProcess::watch_master() {
    if (!master_open_) return;
    std::uint32_t events = EPOLLIN;
    // A terminal is writable nearly all the time, so asking for EPOLLOUT with nothing queued would
    // make wait() return at once, again and again.
    if (!keys_pending_.empty()) events |= EPOLLOUT;
    watch(master_.get(), events, master_events_);
}

// EIO on the master: nobody holds the terminal any more, so nothing more will come.
void PtyProcess::stop_reading() {
    master_open_ = false;
    keys_pending_.clear();
    // epoll reports a hang-up whatever the mask, so the master has to leave the set entirely.
    watch(master_.get(), 0, master_events_);
}

bool PtyProcess::read_output(std::string& output) {
    char buffer[4096];
    std::size_t taken = 0;
    while (master_open_) {
        // False tells pump() that more may be waiting. The check precedes the read, so a call can
        // take up to 4095 bytes over the limit.
        if (taken >= output_per_pump) return false;
        ssize_t n = read(master_.get(), buffer, sizeof buffer);
        if (n > 0) {
            output.append(buffer, static_cast<std::size_t>(n));
            taken += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            return true;
        } else {
            stop_reading();
        }
    }
    return true;
}

void PtyProcess::reap(bool block) {
    int wait_status = 0;
    pid_t got;
    while ((got = waitpid(child_.pid, &wait_status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    // With WNOHANG, 0 means that the command is still running.
    if (got != child_.pid) return;
    child_.reaped = true;
    // The shell's convention: exit code 3 gives 3, death by SIGKILL (9) gives 137.
    status_ = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

// An epoll descriptor can itself be polled, and is readable when something in its set is ready.
// There is no timeout, so call this only after a pump that returned false, which leaves the master
// or the process descriptor registered.
void PtyProcess::wait() const {
    pollfd fd{epoll_.get(), POLLIN, 0};
    while (poll(&fd, 1, -1) < 0 && errno == EINTR) {
    }
}

void PtyProcess::hang_up() {
    if (child_.reaped) return;
    // SIGCONT follows so that stopped processes wake up and receive the hang-up. The command still
    // has to be reaped by later pumps.
    kill(-child_.pid, SIGHUP);
    kill(-child_.pid, SIGCONT);
}

}  // namespace kelu
