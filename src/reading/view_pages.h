// The paged viewer: file number 2 shown 17 lines a page and kept in a line store.
#pragma once

#include "console/console.h"
#include "frame/program_state.h"

namespace kelu {

void view_pages(Console& console, ProgramState& state, LineStore& store);

}  // namespace kelu
