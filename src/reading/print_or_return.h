// After the last page: print what was read, or return; file 2 is closed either way
// and an opened document is sealed again.
#pragma once

#include "console/console.h"
#include "frame/program_state.h"

namespace kelu {

void print_or_return(Console& console, ProgramState& state, LineStore& store, bool reseal);

}  // namespace kelu
