// The handlers of the run's signals. Ctrl+C (SIGINT) notes a break; SIGHUP, SIGTERM and
// SIGQUIT a hang-up; SIGWINCH a resize (run_signals keeps the flags and wakes every
// wait). A crash signal puts the terminal's modes and screen back, then takes its course.
#pragma once

#include <termios.h>

#include <string>

namespace kelu::signal_handlers {

// Installs the handlers; false if the wake pipe cannot be made.
bool install();
// What the crash handler restores: the terminal's modes from before the program, and
// the bytes that undo the screen's settings (written as they are).
void set_crash_restore(int tty_fd, const termios& modes, const std::string& bytes);
// Puts every handler back to the default.
void uninstall();

}  // namespace kelu::signal_handlers
