// The listing menu reached by typing DIR at the open prompt.
#pragma once

#include "console/console.h"
#include "frame/program_state.h"

namespace kelu {

void listing_menu(Console& console, ProgramState& state);

}  // namespace kelu
