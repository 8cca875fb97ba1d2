// Finding the program a command names, and the command line that starts it: the
// current directory first (whatever the case of a-z) but only for a file private to the
// user, then the shipped data folder, then PATH; a batch file runs under the command
// interpreter. Programs started directly (the cipher commands) come only from
// KELU_CIPHER_DIR or the install's libexec folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/text/cp437.h"
#include "console/system/processes/program_search.h"

namespace kelu {

// What the search goes by besides the disk.
struct CommandSettings {
    std::string comspec;     // COMSPEC; empty when unset
    std::string cipher_dir;  // KELU_CIPHER_DIR; empty when unset
    std::string search_path = default_search_path;  // the folders of PATH
    std::vector<std::string> environment = {};       // what the commands started get
};

// What to start: the file, and its arguments with argv[0] first.
struct CommandLine {
    std::string path;
    std::vector<std::string> argv;
    std::vector<std::string> environment = {};  // "NAME=value"
};

// The command interpreter: COMSPEC if set, else /bin/sh.
std::string command_interpreter(const CommandSettings& settings);

// Where a command name (UTF-8) is found, or nothing.
struct FoundCommand {
    std::string path;
    bool on_path = false;  // found through PATH, as the interpreter finds it too
};
std::optional<FoundCommand> find_command(const std::string& name, const std::string& search_path);

// Where a program started directly is found. These are the cipher commands, which
// get the password: only in the folder KELU_CIPHER_DIR names (if set), then in the
// install's libexec folder; never among the documents, in the data folder or on PATH.
std::optional<FoundCommand> find_program(const std::string& name, const std::string& cipher_dir);

bool is_batch_file(const std::string& path);

// The interpreter with "-c" and the command text; a first word found as a batch file
// runs as the interpreter's script with the other words as its arguments.
CommandLine interpreter_command(const Text& command_text, const CommandSettings& settings);

// A program started directly with each argument as one argument; nothing when the
// program is found nowhere.
std::optional<CommandLine> program_command(const Text& program, const std::vector<Text>& arguments,
                                          const CommandSettings& settings);

}  // namespace kelu
