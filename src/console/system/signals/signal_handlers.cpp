#include "console/system/signals/signal_handlers.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "console/system/signals/run_signals.h"

namespace kelu::signal_handlers {

namespace {

// The crash handler's data, fixed before it can run.
int crash_fd = -1;
termios crash_modes;
char crash_bytes[512];
std::size_t crash_length = 0;
std::atomic<bool> crash_ready{false};

constexpr int event_signals[] = {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGWINCH};
constexpr int crash_signals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

void on_event(int sig) {
    if (sig == SIGINT) run_signals::note_break();
    else if (sig == SIGWINCH) run_signals::note_resize();
    else run_signals::note_hangup();
}

void on_crash(int sig) {
    if (crash_ready) {
        for (std::size_t done = 0; done < crash_length;) {
            ssize_t n = ::write(crash_fd, crash_bytes + done, crash_length - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::tcsetattr(crash_fd, TCSANOW, &crash_modes);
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
    ::sigaction(sig, &action, nullptr);
}

}  // namespace

bool install() {
    if (!run_signals::open_wake_pipe()) return false;
    // Without SA_RESTART, so that a call that could block returns at a signal; every
    // wait watches the pipe as well.
    for (int sig : event_signals) handle(sig, on_event, 0);
    for (int sig : crash_signals) handle(sig, on_crash, SA_RESETHAND | SA_NODEFER);
    return true;
}

void set_crash_restore(int tty_fd, const termios& modes, const std::string& bytes) {
    crash_ready = false;
    crash_fd = tty_fd;
    crash_modes = modes;
    crash_length = std::min(bytes.size(), sizeof crash_bytes);
    std::memcpy(crash_bytes, bytes.data(), crash_length);
    crash_ready = true;
}

void uninstall() {
    crash_ready = false;
    for (int sig : event_signals) ::signal(sig, SIG_DFL);
    for (int sig : crash_signals) ::signal(sig, SIG_DFL);
}

}  // namespace kelu::signal_handlers
