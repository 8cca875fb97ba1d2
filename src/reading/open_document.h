// The command behind "A": a sealed document opened with its password and shown.
#pragma once

#include "console/console.h"
#include "frame/program_state.h"

namespace kelu {

void open_document(Console& console, ProgramState& state);

}  // namespace kelu
