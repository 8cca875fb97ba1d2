/*
 * Switches a terminal to silent input and back. The modes from before lie in file-level variables
 * shared by the constructor, the destructor and the signal handler, so one object at a time may be
 * active. A terminal_fd of -1 means there is nothing to undo.
 */
#include "console/system/terminal/echo_off.h"

#include <fcntl.h>

#include <iterator>

namespace kelu {

namespace {

// The terminal's modes before the echo went off, for a signal that ends the process
// meanwhile to put back.
int terminal_fd = -1;
termios saved_modes{};
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void restore_and_die(int signal_number) {
    ::tcsetattr(terminal_fd, TCSANOW, &saved_modes);
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

}  // namespace

UniqueFd open_controlling_terminal() { return UniqueFd(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)); }

EchoOff::EchoOff(int fd, Typing typing, Signals signals) {
    static_assert(std::size(ending_signals) == sizeof old_ / sizeof old_[0]);
    if (::tcgetattr(fd, &saved_modes) != 0) return;
    // Set before the handlers go in, because they use it together with the saved modes.
    terminal_fd = fd;
    signals_taken_ = signals == Signals::taken;
    if (signals_taken_) {
        struct sigaction action{};
        action.sa_handler = restore_and_die;
        // Every signal that can be blocked waits while the handler runs, so the restore is not
        // interrupted.
        sigfillset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(ending_signals); ++i) ::sigaction(ending_signals[i], &action, &old_[i]);
    }
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGTSTP, &ignore, &old_stop_);
    termios quiet = saved_modes;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    if (typing == Typing::keys) {
        // Without ICANON the terminal hands over bytes instead of lines; VMIN 1 and VTIME 0 then
        // make a read wait for at least one byte, without a timer.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN | ECHONL);
        quiet.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
        quiet.c_cc[VMIN] = 1;
        quiet.c_cc[VTIME] = 0;
    }
    // TCSAFLUSH also discards input typed but not yet read, which was entered while echo was still
    // on.
    on_ = ::tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
}

// The modes go back before the old handlers do, so a signal in between still finds a handler that
// restores them.
EchoOff::~EchoOff() {
    if (terminal_fd < 0) return;
    ::tcsetattr(terminal_fd, TCSANOW, &saved_modes);
    if (signals_taken_)
        for (std::size_t i = 0; i < std::size(ending_signals); ++i) ::sigaction(ending_signals[i], &old_[i], nullptr);
    ::sigaction(SIGTSTP, &old_stop_, nullptr);
    terminal_fd = -1;
}

}  // namespace kelu
