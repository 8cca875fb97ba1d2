/*
 * Carries the terminal's signal calls to two system modules: signal_handlers puts handlers in
 * place and removes them, while run_signals holds what has arrived.
 */
#include "console/terminal/terminal_signals.h"

#include "console/system/signals/run_signals.h"
#include "console/system/signals/signal_handlers.h"

namespace kelu::terminal_signals {

bool install() { return signal_handlers::install(); }

void set_crash_restore(int tty_fd, const termios& modes, const std::string& bytes) {
    signal_handlers::set_crash_restore(tty_fd, modes, bytes);
}

void uninstall() { signal_handlers::uninstall(); }

Events take() {
    // The pipe is emptied before the flags are read: a signal landing in between still leaves its
    // wake-up for the next wait.
    run_signals::drain_wake_pipe();
    Events events;
    events.brk = run_signals::take_break_press();
    events.hangup = run_signals::hangup_requested();
    events.resize = run_signals::take_resize();
    return events;
}

bool break_requested() { return run_signals::break_requested(); }
bool hangup_requested() { return run_signals::hangup_requested(); }
void request_hangup() { run_signals::note_hangup(); }

}  // namespace kelu::terminal_signals
