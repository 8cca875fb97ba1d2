// Signals while the program has the terminal: Ctrl+C requests a break; SIGHUP, SIGTERM
// and SIGQUIT a hang-up; SIGWINCH a repaint. The handlers are the system layer's
// (signal_handlers): they only set a flag and wake every wait. A crash signal puts the
// terminal's modes back, then takes its course.
#pragma once

#include <string>

#include "console/system/terminal/terminal_line.h"

namespace kelu::terminal_signals {

// What came since the last take().
struct Events {
    bool brk = false;
    bool hangup = false;
    bool resize = false;
};

// Installs the handlers; false if the pipe cannot be made.
bool install();
// What the crash handler restores: the terminal's modes from before the program, and
// the bytes that undo the screen's settings (written as they are).
void set_crash_restore(int tty_fd, const termios& modes, const std::string& bytes);
// Puts every handler back to the default.
void uninstall();

Events take();

bool break_requested();
bool hangup_requested();
// The terminal went away without a signal.
void request_hangup();

}  // namespace kelu::terminal_signals
