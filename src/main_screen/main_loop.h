// The main screen: draws start_frame, waits for a command key and runs its command.
#pragma once

#include "console/console.h"
#include "frame/program_state.h"

namespace kelu {

[[noreturn]] void main_screen(Console& console, ProgramState& state);
[[noreturn]] void farewell(Console& console);

// Runs the program on a console to its end and gives the exit status: 0 after a
// normal end, 1 after the fatal report.
int run_kelu(Console& console);

}  // namespace kelu
