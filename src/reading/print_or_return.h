// After the last page: print what was read, or return; file 2 is closed either way.
// document: an opened document (not the help), whose lines are wiped on the way back
// and which is sealed then if it was found plain.
#pragma once

#include "console/console.h"
#include "frame/program_state.h"

namespace kelu {

void print_or_return(Console& console, ProgramState& state, LineStore& store, bool document);

}  // namespace kelu
