// Running other programs. Placeholder.
#include "console/console.h"

namespace kelu {

void Console::run_command(const Text&) { fail(ErrorCode::illegal_function_call); }
int Console::run_command(const Text&, const std::vector<Text>&, const std::string*) { fail(ErrorCode::illegal_function_call); }

}  // namespace kelu
