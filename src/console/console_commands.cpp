// Running other programs: on a terminal of their own whose screen is the console's.
#include "console/console.h"
#include "console/run/command_search.h"
#include "console/run/run_on_terminal.h"

namespace kelu {

namespace {

// The longest command line the interpreter takes.
constexpr std::size_t longest_command = 124;

}  // namespace

CommandSettings Console::command_settings() const {
    return CommandSettings{settings_.comspec, settings_.cipher_dir, search_path(settings_.path), settings_.environment};
}

void Console::run_command(const Text& command_text) {
    if (command_text.size() > longest_command) fail(ErrorCode::illegal_function_call);
    run_on_terminal(screen_, device_, interpreter_command(command_text, command_settings()), code_page_);
}

}  // namespace kelu
