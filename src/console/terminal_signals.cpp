/*
 * Turns signals into bytes on a pipe and, for a break or hang-up, a flag as well. install() makes
 * the pipe and sets the handlers; a wait can watch wake_fd(), and take() then empties the pipe
 * into an Events value. Crash signals take another path: they write the bytes and modes stored by
 * set_crash_restore() to the terminal, then raise the signal again.
 */
#include "console/terminal_signals.h"

#include <atomic>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace kelu::terminal_signals {

namespace {

// A handler may interrupt code that holds a lock, so the flags it touches must work without one.
static_assert(std::atomic<bool>::is_always_lock_free);

std::atomic<bool> break_flag{false};
std::atomic<bool> hangup_flag{false};
int pipe_fds[2] = {-1, -1};

// The crash handler's data, fixed before it can run.
int crash_fd = -1;
termios crash_modes;
// A fixed buffer, because a crash handler must not allocate or touch a std::string.
char crash_bytes[512];
std::size_t crash_length = 0;
std::atomic<bool> crash_ready{false};

constexpr int event_signals[] = {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGWINCH};
constexpr int crash_signals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// Runs inside a handler, so errno is put back for the code that was interrupted. The write's
// result is ignored: a full pipe is readable already and wakes the waiter anyway.
void wake(char what) {
    int saved = errno;
    [[maybe_unused]] ssize_t n = write(pipe_fds[1], &what, 1);
    errno = saved;
}

void on_event(int sig) {
    if (sig == SIGINT) {
        // The flag is set before the byte is sent, so whoever the pipe wakes finds it already
        // true.
        break_flag = true;
        wake('b');
    } else if (sig == SIGWINCH) {
        wake('w');
    } else {
        hangup_flag = true;
        wake('h');
    }
}

void on_crash(int sig) {
    if (crash_ready) {
        for (std::size_t done = 0; done < crash_length;) {
            ssize_t n = write(crash_fd, crash_bytes + done, crash_length - done);
            // A failed write gives up on the remaining bytes, but the terminal modes below are
            // still restored.
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        tcsetattr(crash_fd, TCSANOW, &crash_modes);
    }
    // The handler was reset on entry and the signal is not blocked: this ends the run
    // with the signal's own effect.
    raise(sig);
}

void handle(int sig, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(sig, &action, nullptr);
}

}  // namespace

bool install() {
    // The pipe is made before any handler can write to it, and a second install() reuses it.
    // Non-blocking ends matter twice: a handler never hangs on a full pipe, and take() can read
    // until nothing is left.
    if (pipe_fds[0] < 0 && pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    // Blocking calls elsewhere (file writes, waiting for a command) resume after a
    // signal; poll(2) never does, and the pipe wakes it anyway.
    for (int sig : event_signals) handle(sig, on_event, SA_RESTART);
    for (int sig : crash_signals) handle(sig, on_crash, SA_RESETHAND | SA_NODEFER);
    return true;
}

void set_crash_restore(int tty_fd, const termios& modes, const std::string& bytes) {
    // Lowered while the data changes, so a crash halfway through skips the restore rather than
    // using a mix of old and new values.
    crash_ready = false;
    crash_fd = tty_fd;
    crash_modes = modes;
    // Bytes past the buffer are cut off: of 600 given, the first 512 are kept.
    crash_length = std::min(bytes.size(), sizeof crash_bytes);
    std::memcpy(crash_bytes, bytes.data(), crash_length);
    crash_ready = true;
}

void uninstall() {
    crash_ready = false;
    for (int sig : event_signals) signal(sig, SIG_DFL);
    for (int sig : crash_signals) signal(sig, SIG_DFL);
}

int wake_fd() { return pipe_fds[0]; }

Events take() {
    Events events;
    char bytes[64];
    ssize_t n;
    // Stops when the empty pipe makes read return -1. Repeats merge: the bytes b, b, w give one
    // break and one resize.
    while ((n = read(pipe_fds[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            events.brk |= bytes[i] == 'b';
            events.hangup |= bytes[i] == 'h';
            events.resize |= bytes[i] == 'w';
        }
    }
    return events;
}

bool break_requested() { return break_flag; }
bool hangup_requested() { return hangup_flag; }
void request_hangup() { hangup_flag = true; }

}  // namespace kelu::terminal_signals
