// Placeholder until the command is built.
#include "reading/show_help.h"

namespace kelu {

void show_help(Console&, ProgramState&) {}

}  // namespace kelu
