// The command behind "?" and "/": the help document in the paged viewer.
#pragma once

#include "console/console.h"
#include "frame/program_state.h"

namespace kelu {

void show_help(Console& console, ProgramState& state);

}  // namespace kelu
