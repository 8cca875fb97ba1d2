// The command behind "N": a new document typed line by line, then sealed.
#pragma once

#include "console/console.h"
#include "frame/program_state.h"

namespace kelu {

void new_document(Console& console, ProgramState& state);

}  // namespace kelu
