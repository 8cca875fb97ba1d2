// Placeholder until the command is built.
#include "writing/new_document.h"

namespace kelu {

void new_document(Console&, ProgramState&) {}

}  // namespace kelu
