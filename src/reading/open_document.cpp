// Placeholder until the command is built.
#include "reading/open_document.h"

namespace kelu {

void open_document(Console&, ProgramState&) {}

}  // namespace kelu
