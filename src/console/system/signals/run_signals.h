// What the signals of the run have asked for, kept where every wait can see it. The
// handlers (installed by terminal_signals) only set a flag and write a byte to a pipe;
// every wait of the program watches that pipe, so none outlasts a signal.
#pragma once

namespace kelu::run_signals {

// Async-signal-safe: what a handler calls.
void note_break();
void note_hangup();
void note_resize();

// Makes the wake pipe (once); false if it cannot be made.
bool open_wake_pipe();
// The pipe's read end, or -1 before open_wake_pipe.
int wake_fd();
// Empties the pipe; the flags keep what it said.
void drain_wake_pipe();

// Flags that stay set for the rest of the run.
bool break_requested();
bool hangup_requested();
bool run_ending();
// Flags taken by the one who acts on them: a Ctrl+C press, a resize.
bool take_break_press();
bool take_resize();

}  // namespace kelu::run_signals
