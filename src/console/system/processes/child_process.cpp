#include "console/system/processes/child_process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "console/system/files/io.h"


namespace kelu {

namespace {

// Without a process descriptor the end is looked for this often.
constexpr Millis end_check_interval{20};

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// What the child is to do between fork and exec, made ready before the fork.
struct ChildSetup {
    int terminal;
    bool own_group;
    // {number in the program, descriptor here}, 0 to 2 included.
    std::vector<std::pair<int, int>> descriptors;
    int report;
    pid_t parent;  // 0: the program may outlive this one
    const char* path;
    char* const* argv;
    char* const* envp;
};

// In the child between fork and exec: only calls that are safe there.
[[noreturn]] void exec_child(ChildSetup& setup) {
    // A parent that died before the death signal was asked for is no longer the parent.
    if (setup.parent != 0 && (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != setup.parent)) _exit(127);
    // Every source is moved above every number it goes to, so that no dup2 closes one
    // that is still to be used.
    int above = 3;
    for (const auto& [number, source] : setup.descriptors) above = std::max(above, number + 1);
    for (auto& [number, source] : setup.descriptors) source = fcntl(source, F_DUPFD_CLOEXEC, above);
    int report = fcntl(setup.report, F_DUPFD_CLOEXEC, above);
    if (setup.terminal >= 0) {
        setsid();
        ioctl(setup.terminal, TIOCSCTTY, 0);
    } else if (setup.own_group) {
        setpgid(0, 0);
    }
    for (const auto& [number, source] : setup.descriptors) dup2(source, number);
    close_range(static_cast<unsigned>(above), ~0U, CLOSE_RANGE_CLOEXEC);

    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &default_action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    execve(setup.path, setup.argv, setup.envp);
    int error = errno;
    [[maybe_unused]] ssize_t ignored = write(report, &error, sizeof error);
    _exit(127);
}

// The numbers 0 to 2 and the extra ones: the terminal, or an input pipe and /dev/null,
// then what the caller names in their place.
std::vector<std::pair<int, int>> child_descriptors(const ProgramStart& start, int input_read, int null_fd) {
    std::vector<std::pair<int, int>> out;
    auto put = [&](int number, int source) {
        if (source < 0) return;
        std::erase_if(out, [&](const auto& d) { return d.first == number; });
        out.emplace_back(number, source);
    };
    int output = start.terminal >= 0 ? start.terminal : null_fd;
    put(0, input_read >= 0 ? input_read : start.terminal);
    put(1, output);
    put(2, output);
    for (const auto& [number, source] : start.descriptors) put(number, source);
    return out;
}

}  // namespace

ChildProcess::~ChildProcess() { kill_now(); }

ChildProcess::ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this == &other) return *this;
    kill_now();
    pid_ = std::exchange(other.pid_, -1);
    pidfd_ = std::move(other.pidfd_);
    own_group_ = other.own_group_;
    reaped_ = other.reaped_;
    status_ = other.status_;
    return *this;
}

void ChildProcess::reap(bool block) {
    if (pid_ <= 0 || reaped_) return;
    int wait_status = 0;
    pid_t got;
    while ((got = ::waitpid(pid_, &wait_status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    if (got != pid_) {
        // Reaped elsewhere (or never ours): nothing is left to wait for.
        if (got < 0) reaped_ = true;
        return;
    }
    reaped_ = true;
    status_ = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

bool ChildProcess::try_reap() {
    reap(false);
    return reaped_;
}

ChildProcess::End ChildProcess::wait_for_end(std::optional<Millis> limit, const std::function<bool()>& also_ending) {
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> deadline;
    if (limit) deadline = Clock::now() + *limit;
    while (!try_reap()) {
        std::optional<Millis> left;
        if (deadline) {
            left = std::chrono::ceil<Millis>(*deadline - Clock::now());
            if (*left <= Millis(0)) return End::time_up;
        }
        Waited waited;
        if (pidfd_) {
            pollfd fd{pidfd_.get(), POLLIN, 0};
            waited = wait_unless_ending(std::span(&fd, 1), left, also_ending);
        } else {
            Millis step = left ? std::min(*left, end_check_interval) : end_check_interval;
            waited = wait_unless_ending({}, step, also_ending);
        }
        if (waited == Waited::run_ending) return try_reap() ? End::ended : End::run_ending;
    }
    return End::ended;
}

void ChildProcess::signal(int sig) {
    if (pid_ <= 0 || reaped_) return;
    if (own_group_) ::kill(-pid_, sig);
    ::kill(pid_, sig);
}

void ChildProcess::hang_up() {
    signal(SIGHUP);
    signal(SIGCONT);
}

void ChildProcess::release() {
    pid_ = -1;
    pidfd_.reset();
}

void ChildProcess::kill_now() {
    if (pid_ <= 0) return;
    // Before the reap, while the group's number cannot yet belong to anyone else: the
    // group may hold what the program started.
    signal(SIGKILL);
    reap(true);
    pid_ = -1;
}

int start_program(const ProgramStart& start, ChildProcess& child, UniqueFd* input) {
    std::vector<std::string> arguments = start.argv;
    std::vector<std::string> env = start.environment;
    std::vector<char*> argv_pointers = pointers(arguments);
    std::vector<char*> env_pointers = pointers(env);

    UniqueFd input_read;
    if (input) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) < 0) return errno;
        input_read.reset(ends[0]);
        input->reset(ends[1]);
        ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    }
    UniqueFd null_fd;
    if (start.terminal < 0) {
        null_fd.reset(::open("/dev/null", O_WRONLY | O_CLOEXEC));
        if (!null_fd) return errno;
    }
    // The child reports a failed exec here; a successful one closes it unseen.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) < 0) return errno;
    UniqueFd report_read(report[0]);
    UniqueFd report_write(report[1]);

    ChildSetup setup{start.terminal,
                     start.own_group,
                     child_descriptors(start, input_read.get(), null_fd.get()),
                     report[1],
                     start.dies_with_this_program ? ::getpid() : 0,
                     start.path.c_str(),
                     argv_pointers.data(),
                     env_pointers.data()};
    pid_t pid = ::fork();
    if (pid < 0) return errno;
    if (pid == 0) exec_child(setup);
    // Also here, so that a signal to the group cannot come before the child made it.
    if (start.own_group && start.terminal < 0) ::setpgid(pid, pid);
    child = ChildProcess();
    child.pid_ = pid;
    child.own_group_ = start.terminal >= 0 || start.own_group;
    report_write.reset();
    input_read.reset();

    int error = 0;
    if (read_some(report_read.get(), &error, sizeof error) > 0) {
        child.reap(true);
        child.pid_ = -1;
        if (input) input->reset();
        return error;
    }
    child.pidfd_.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    return 0;
}

}  // namespace kelu
