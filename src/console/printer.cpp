#include "console/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "console/errno_errors.h"
#include "console/error.h"
#include "console/fault_hook.h"

extern char** environ;

namespace kelu {

namespace {

constexpr char cr = 13;
constexpr char lf = 10;
constexpr int line_width = 80;

// A printer command that stops reading must not end the program: its pipe then
// refuses the bytes with EPIPE instead.
class SigpipeIgnored {
public:
    SigpipeIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &previous_);
    }
    ~SigpipeIgnored() { sigaction(SIGPIPE, &previous_, nullptr); }
    SigpipeIgnored(const SigpipeIgnored&) = delete;
    SigpipeIgnored& operator=(const SigpipeIgnored&) = delete;

private:
    struct sigaction previous_ {};
};

// Waits until fd has one of the events, or the run is to end (false). The signals that
// end the run are held back except inside ppoll, so that none slips in between the
// look at the flag and the wait.
bool wait_ready(int fd, short events, const std::function<bool()>& run_ending) {
    sigset_t ending, previous;
    sigemptyset(&ending);
    for (int signal_number : {SIGINT, SIGHUP, SIGTERM, SIGQUIT}) sigaddset(&ending, signal_number);
    pthread_sigmask(SIG_BLOCK, &ending, &previous);
    bool ready = false;
    while (!ready && !(run_ending && run_ending())) {
        pollfd watched{fd, events, 0};
        // An error other than a signal is left for the next call on fd to report.
        ready = ppoll(&watched, 1, nullptr, &previous) != 0 && errno != EINTR;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return ready;
}

std::string find_on_path(const std::string& program, const std::string& search_path) {
    std::size_t from = 0;
    for (;;) {
        std::size_t colon = search_path.find(':', from);
        std::string folder = search_path.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string::npos) return {};
        from = colon + 1;
    }
}

}  // namespace

Printer::Setup Printer::Setup::from_environment() {
    Setup setup;
    if (const char* printer = std::getenv("KELU_PRINTER")) setup.setting = printer;
    if (const char* path = std::getenv("PATH")) setup.search_path = path;
    return setup;
}

struct Printer::Impl {
    Setup setup;
    std::function<bool()> run_ending;
    bool opened = false;
    // A device or file stays open; a command is started anew for each job.
    std::vector<std::string> command;
    int fd = -1;
    pid_t job = -1;
    int column = 0;
    bool last_was_cr = false;

    explicit Impl(Setup s) : setup(std::move(s)) {}

    void open() {
        std::string path;
        if (!setup.setting.empty() && setup.setting.front() == '|') {
            command = {"/bin/sh", "-c", setup.setting.substr(1)};
        } else if (!setup.setting.empty()) {
            path = setup.setting;
        } else if (access(setup.default_device.c_str(), F_OK) == 0) {
            path = setup.default_device;
        } else {
            std::string spooler = find_on_path("lp", setup.search_path);
            if (spooler.empty()) fail(ErrorCode::device_unavailable);
            command = {spooler};
        }
        if (command.empty()) {
            // A FIFO without a reader is a printer that is off, not one to wait for.
            struct stat info;
            int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY;
            if (stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) flags |= O_NONBLOCK;
            fd = ::open(path.c_str(), flags, 0600);
            if (fd < 0) fail(printer_error(errno));
        }
        opened = true;
    }

    // The command of a job reads the bytes from a pipe; what it writes itself would
    // land on the program's screen, so it goes nowhere.
    void start_job() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) fail(ErrorCode::device_unavailable);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t signals;
        sigemptyset(&signals);
        posix_spawnattr_setsigmask(&attributes, &signals);
        sigaddset(&signals, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &signals);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        std::vector<char*> arguments;
        for (std::string& argument : command) arguments.push_back(argument.data());
        arguments.push_back(nullptr);
        pid_t pid = -1;
        int result = posix_spawn(&pid, arguments[0], &actions, &attributes, arguments.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(ends[0]);
        if (result != 0) {
            ::close(ends[1]);
            fail(ErrorCode::device_unavailable);
        }
        fd = ends[1];
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        job = pid;
    }

    // Closes the job's pipe and waits for its command; false when it failed. When the
    // run is to end, the command has all its bytes and is left to finish alone.
    bool finish_job() {
        if (job < 0) return true;
        ::close(fd);
        fd = -1;
        int status = 0;
        pid_t pid = job;
        job = -1;
        int ended = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        if (ended >= 0) {
            bool waited = wait_ready(ended, POLLIN, run_ending);
            ::close(ended);
            if (!waited) return true;
        }
        while (waitpid(pid, &status, 0) < 0)
            if (errno != EINTR) return false;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    void write_byte(char byte) {
        if (!command.empty() && job < 0) start_job();
        for (;;) {
            ssize_t count = ::write(fd, &byte, 1);
            if (count == 1) return;
            if (count < 0 && errno == EINTR) continue;
            if (count < 0 && errno == EAGAIN) {
                if (!wait_ready(fd, POLLOUT, run_ending)) throw KeluError::break_request(current_place());
                continue;
            }
            int error_number = count < 0 ? errno : EIO;
            if (!command.empty()) {
                finish_job();
                fail(ErrorCode::device_unavailable);
            }
            fail(printer_error(error_number));
        }
    }

    // Every CR goes out with an LF behind it, so an LF right after a CR is not sent again.
    void send(char byte) {
        if (byte == lf && last_was_cr) {
            last_was_cr = false;
            return;
        }
        write_byte(byte);
        if (byte == cr) {
            write_byte(lf);
            last_was_cr = true;
            column = 0;
            return;
        }
        last_was_cr = false;
        if (static_cast<unsigned char>(byte) >= 32 && ++column == line_width) send(cr);
    }
};

Printer::Printer() : Printer(Setup::from_environment()) {}

Printer::Printer(Setup setup) : impl_(std::make_unique<Impl>(std::move(setup))) {}

Printer::~Printer() { close(); }

void Printer::stop_waiting_when(std::function<bool()> run_ending) { impl_->run_ending = std::move(run_ending); }

void Printer::print_line(const Text& text) {
    fault_point(FaultPoint::print);
    SigpipeIgnored guard;
    if (!impl_->opened) impl_->open();
    for (char byte : text) impl_->send(byte);
    impl_->send(cr);
    impl_->send(lf);
}

void Printer::end_job() {
    if (!impl_->finish_job()) fail(ErrorCode::device_unavailable);
}

void Printer::close() noexcept {
    impl_->finish_job();
    if (impl_->fd >= 0) ::close(impl_->fd);
    impl_->fd = -1;
    impl_->opened = false;
    impl_->command.clear();
}

}  // namespace kelu
