/*
 * Turns a command into the path and argument list of a process; nothing is started here. Command
 * text goes through interpreter_command, which splits off the first word, has find_command look
 * for it, then builds a call of the interpreter. A program started directly goes through
 * program_command and find_program, which take its name and arguments already separated. Both
 * searches share find_in_folder and differ in their folders and in the test a file must pass.
 */
#include "console/run/command_search.h"

#include <algorithm>

#include "console/disk/install_layout.h"
#include "console/disk/private_file.h"
#include "console/system/folders/folder_lookup.h"
#include "console/system/folders/paths.h"
#include "console/system/processes/program_search.h"

namespace kelu {

namespace {

// Folds the bytes a-z only, whatever the locale, so the bytes of a UTF-8 letter beyond ASCII stay
// as they are: "é" and "É" remain different names.
std::string fold(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// A regular file that can be started: executable, or a batch file for the interpreter.
bool runnable(const std::string& path) {
    // A batch file needs no execute permission, since the interpreter reads it as a script, but it
    // must still be a regular file.
    if (!look_at(path, true).regular) return false;
    return is_batch_file(path) || may_execute(path);
}

// The file of the folder whose name matches with a-z folded and that accept takes: the
// exact spelling first, else the first in byte order.
std::optional<std::string> find_in_folder(const std::string& folder, const std::string& name,
                                          bool (*accept)(const std::string&)) {
    std::string exact = folder + "/" + name;
    if (accept(exact)) return exact;
    for (const std::string& match : folded_matches(folder, name, fold))
        if (accept(folder + "/" + match)) return folder + "/" + match;
    return std::nullopt;
}

// The stricter test, for the current directory: a file that fails it is passed over and the search
// goes on.
bool runnable_and_private(const std::string& path) { return runnable(path) && private_to_user(path); }

bool blank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    for (;;) {
        while (i < text.size() && blank(text[i])) ++i;
        // Tested after the blanks are skipped, so blanks at the end add no empty word: " a  b "
        // gives "a" and "b".
        if (i == text.size()) return out;
        std::size_t start = i;
        while (i < text.size() && !blank(text[i])) ++i;
        out.push_back(text.substr(start, i - start));
    }
}

// A word the interpreter takes as it stands.
std::string shell_quoted(const std::string& word) {
    std::string out = "'";
    // A quote inside the word ends the quoting, adds an escaped quote and starts it again: it's
    // becomes 'it'\''s'.
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

std::string command_interpreter(const CommandSettings& settings) {
    if (settings.comspec.empty()) return "/bin/sh";
    const std::string& interpreter = settings.comspec;
    // Only a bare name is looked up on PATH; one with a slash, or one not found, is returned as it
    // was set.
    if (interpreter.find('/') == std::string::npos)
        if (std::optional<std::string> found = find_on_path(interpreter, settings.search_path, runnable)) return *found;
    return interpreter;
}

bool is_batch_file(const std::string& path) {
    return path.size() >= 4 && fold(path.substr(path.size() - 4)) == ".BAT";
}

std::optional<FoundCommand> find_command(const std::string& name, const std::string& search_path) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos) {
        if (runnable(name)) return FoundCommand{name, false};
        return std::nullopt;
    }
    if (std::optional<std::string> found = find_in_folder(".", name, runnable_and_private)) return FoundCommand{*found, false};
    // An empty folder is skipped, since joined with the name it would give a path in the root
    // directory.
    if (std::string shipped = share_dir(); !shipped.empty())
        if (std::optional<std::string> found = find_in_folder(shipped, name, runnable)) return FoundCommand{*found, false};
    if (std::optional<std::string> found = find_on_path(name, search_path, runnable)) return FoundCommand{*found, true};
    return std::nullopt;
}

std::optional<FoundCommand> find_program(const std::string& name, const std::string& cipher_dir) {
    // A slash could lead out of the permitted folders, as in "../x", so such a name is refused.
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    std::vector<std::string> folders;
    if (!cipher_dir.empty()) folders.push_back(cipher_dir);
    if (std::string installed = libexec_dir(); !installed.empty()) folders.push_back(installed);
    for (const std::string& folder : folders)
        if (std::optional<std::string> found = find_in_folder(folder, name, runnable)) return FoundCommand{*found, false};
    return std::nullopt;
}

CommandLine interpreter_command(const Text& command_text, const CommandSettings& settings) {
    std::string interpreter = command_interpreter(settings);
    std::string text = cp437_to_utf8(command_text);
    std::size_t start = 0;
    while (start < text.size() && blank(text[start])) ++start;
    std::size_t end = start;
    while (end < text.size() && !blank(text[end])) ++end;
    // The rest keeps its leading blank, so a replaced first word can be joined straight to it:
    // "SORT A B" found as ./sort becomes './sort' A B.
    std::string rest = text.substr(end);

    std::optional<FoundCommand> found = find_command(text.substr(start, end - start), settings.search_path);
    if (found && is_batch_file(found->path)) {
        CommandLine line{interpreter, {interpreter, found->path}, settings.environment};
        for (std::string& word : words(rest)) line.argv.push_back(std::move(word));
        return line;
    }
    // A command found outside PATH is named by its path, since the interpreter would
    // not look there.
    if (found && !found->on_path) text = shell_quoted(found->path) + rest;
    // A first word found nowhere, as a shell builtin may be, leaves the text unchanged for the
    // interpreter to resolve.
    return CommandLine{interpreter, {interpreter, "-c", text}, settings.environment};
}

std::optional<CommandLine> program_command(const Text& program, const std::vector<Text>& arguments,
                                          const CommandSettings& settings) {
    std::optional<FoundCommand> found = find_program(cp437_to_utf8(program), settings.cipher_dir);
    if (!found) return std::nullopt;
    CommandLine line;
    line.environment = settings.environment;
    if (is_batch_file(found->path)) {
        line.path = command_interpreter(settings);
        line.argv = {line.path, found->path};
    } else {
        line.path = found->path;
        line.argv = {found->path};
    }
    // Each argument stays one argv entry even with blanks in it.
    for (const Text& argument : arguments) line.argv.push_back(cp437_to_utf8(argument));
    return line;
}

}  // namespace kelu
