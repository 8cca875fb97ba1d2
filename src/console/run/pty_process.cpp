#include "console/run/pty_process.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/epoll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "base/fault_hook.h"
#include "console/model/error.h"
#include "console/system/io.h"
#include "console/system/readiness.h"

namespace kelu {

namespace {

// How much output one pump takes, so that a command that floods the terminal still
// lets the screen and the keys through.
constexpr std::size_t output_per_pump = 64 * 1024;

[[noreturn]] void start_failed(int error) {
    fail(error == ENOMEM || error == EAGAIN ? ErrorCode::out_of_memory : ErrorCode::illegal_function_call);
}

bool starts_with(const std::string& entry, std::string_view name) { return entry.compare(0, name.size(), name) == 0; }

// This program's environment for the command, with a terminal type the emulator
// understands and, where they were set, the terminal's size; the extra entries take
// the place of this program's own of the same name.
std::vector<std::string> command_environment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (std::string& entry : environment_with(extra)) {
        if (starts_with(entry, "TERM=")) continue;
        if (starts_with(entry, "COLUMNS=")) env.push_back("COLUMNS=" + std::to_string(PtyProcess::columns));
        else if (starts_with(entry, "LINES=")) env.push_back("LINES=" + std::to_string(PtyProcess::rows));
        else env.push_back(std::move(entry));
    }
    env.emplace_back("TERM=xterm-256color");
    return env;
}

}  // namespace

PtyProcess::PtyProcess(const std::string& path, const std::vector<std::string>& argv, const std::string* input,
                       const std::vector<std::string>& extra_environment)
    : input_(input) {
    int master_fd, slave_fd;
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    if (openpty(&master_fd, &slave_fd, nullptr, nullptr, &size) < 0) start_failed(errno);
    master_.reset(master_fd);
    UniqueFd slave(slave_fd);
    fcntl(master_fd, F_SETFD, FD_CLOEXEC);
    fcntl(master_fd, F_SETFL, fcntl(master_fd, F_GETFL) | O_NONBLOCK);
    fcntl(slave_fd, F_SETFD, FD_CLOEXEC);
    termios modes;
    if (tcgetattr(slave_fd, &modes) == 0) {
        modes.c_iflag |= IUTF8;
        // No job control: a command stopped by Ctrl+Z would never end, nor this wait.
        modes.c_cc[VSUSP] = _POSIX_VDISABLE;
        tcsetattr(slave_fd, TCSANOW, &modes);
    }

    fault_point(FaultPoint::command);
    ProgramStart start{path, argv, command_environment(extra_environment), slave_fd, {}, false};
    if (int error = start_program(start, child_, input ? &input_pipe_ : nullptr); error != 0) start_failed(error);
    slave.reset();

    epoll_.reset(epoll_create1(EPOLL_CLOEXEC));
    if (!epoll_) start_failed(errno);
    watch(master_.get(), EPOLLIN, master_events_);
    if (child_.end_fd() >= 0) watch(child_.end_fd(), EPOLLIN, pidfd_events_);
    if (input_pipe_) watch(input_pipe_.get(), EPOLLOUT, input_events_);
}

PtyProcess::~PtyProcess() = default;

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
    child_.try_reap();
    bool drained = read_output(output);
    // With neither the terminal nor a process descriptor left to wake on, wait for the end.
    if (!child_.ended() && !master_open_ && child_.end_fd() < 0) child_.wait_for_end(std::nullopt);
    watch_master();
    if (child_.ended() && pidfd_events_ != 0 && child_.end_fd() >= 0) watch(child_.end_fd(), 0, pidfd_events_);
    return child_.ended() && drained;
}

// A command that ends without reading all of it closes the pipe: the write then fails
// with EPIPE, and the SIGPIPE it raises is taken here so that it does not end this program.
void PtyProcess::send_input() {
    if (!input_pipe_) return;
    sigset_t pipe_signal, old_mask, pending;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);
    sigpending(&pending);
    bool was_pending = sigismember(&pending, SIGPIPE);

    bool done = false;
    while (input_sent_ < input_->size()) {
        ssize_t n = write_some(input_pipe_.get(), std::string_view(*input_).substr(input_sent_));
        if (n > 0) {
            input_sent_ += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN) {
            done = true;
            if (errno == EPIPE && !was_pending) {
                timespec no_wait{};
                sigtimedwait(&pipe_signal, nullptr, &no_wait);
            }
        }
        break;
    }
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    if (input_sent_ == input_->size()) done = true;
    if (done) {
        watch(input_pipe_.get(), 0, input_events_);
        input_pipe_.reset();
    }
}

void PtyProcess::send(std::string_view bytes) {
    if (master_open_) keys_pending_.append(bytes);
    send_keys();
    watch_master();
}

void PtyProcess::send_keys() {
    while (!keys_pending_.empty() && master_open_) {
        ssize_t n = write_some(master_.get(), keys_pending_);
        if (n > 0) keys_pending_.erase(0, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EAGAIN) return;
        else stop_reading();
    }
}

void PtyProcess::watch_master() {
    if (!master_open_) return;
    std::uint32_t events = EPOLLIN;
    if (!keys_pending_.empty()) events |= EPOLLOUT;
    watch(master_.get(), events, master_events_);
}

// EIO on the master: nobody holds the terminal any more, so nothing more will come.
void PtyProcess::stop_reading() {
    master_open_ = false;
    keys_pending_.clear();
    watch(master_.get(), 0, master_events_);
}

bool PtyProcess::read_output(std::string& output) {
    char buffer[4096];
    std::size_t taken = 0;
    while (master_open_) {
        if (taken >= output_per_pump) return false;
        ssize_t n = read_some(master_.get(), buffer, sizeof buffer);
        if (n > 0) {
            output.append(buffer, static_cast<std::size_t>(n));
            taken += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            return true;
        } else {
            stop_reading();
        }
    }
    return true;
}

void PtyProcess::wait(std::optional<Millis> limit) const {
    pollfd fd{epoll_.get(), POLLIN, 0};
    wait_ready(std::span(&fd, 1), limit);
}

void PtyProcess::hang_up() {
    child_.signal(SIGHUP);
    child_.signal(SIGCONT);
}

void PtyProcess::stop() { child_.kill_now(); }

}  // namespace kelu
