// Sealing and unsealing document files. Placeholder.
#include "console/console.h"

namespace kelu {

void Console::seal_document(const Text&, const Secret&) { fail(ErrorCode::illegal_function_call); }
void Console::unseal_document(const Text&, const Secret&) { fail(ErrorCode::illegal_function_call); }
void Console::reseal_if_unsealed() {}

}  // namespace kelu
