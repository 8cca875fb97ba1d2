/*
 * Turns a command text or a program name into the path and argument list to start. find_in does
 * the search for both: a list of folders, matched without regard to the case of a-z, then PATH,
 * matched exactly. Each result carries whether PATH gave it, because interpreter_command must
 * spell out the path of a command the interpreter would not find by itself. Batch files go to the
 * interpreter as a script with their arguments after them.
 */
#include "console/command_search.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "console/install_layout.h"

namespace kelu {

namespace {

// Folds a-z alone; other bytes, such as those of an accented UTF-8 letter, must match exactly.
std::string fold(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

// A regular file that can be started: executable, or a batch file for the interpreter.
bool runnable(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    // A batch file needs no execute permission, since the interpreter is started and gets the file
    // as an argument.
    return is_batch_file(path) || access(path.c_str(), X_OK) == 0;
}

// The file of the folder whose name matches with a-z folded: the exact spelling
// first, else the first in byte order.
std::optional<std::string> find_in_folder(const std::string& folder, const std::string& name) {
    std::string exact = folder + "/" + name;
    if (runnable(exact)) return exact;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::vector<std::string> matches;
    std::string wanted = fold(name);
    while (dirent* entry = readdir(dir))
        if (fold(entry->d_name) == wanted) matches.emplace_back(entry->d_name);
    closedir(dir);
    // readdir gives names in no fixed order; sorting makes the choice among "Menu" and "menu" the
    // same each time.
    std::sort(matches.begin(), matches.end());
    for (const std::string& match : matches)
        if (runnable(folder + "/" + match)) return folder + "/" + match;
    return std::nullopt;
}

// Tries the folders of PATH from left to right and takes the first runnable file, its name spelled
// exactly.
std::optional<std::string> find_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        std::size_t end = folders.find(':', start);
        std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty entry means the current folder, as in the shell: ":/bin" tries "./name" and
        // then "/bin/name".
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (runnable(candidate)) return candidate;
        if (end == std::string::npos) return std::nullopt;
        start = end + 1;
    }
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// Splits at runs of blanks and tabs only. Quotes mean nothing here: "a b" in double quotes gives
// two words, each with one quote mark.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    for (;;) {
        while (i < text.size() && blank(text[i])) ++i;
        if (i == text.size()) return out;
        std::size_t start = i;
        while (i < text.size() && !blank(text[i])) ++i;
        out.push_back(text.substr(start, i - start));
    }
}

// A word the interpreter takes as it stands.
std::string shell_quoted(const std::string& word) {
    // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote
    // and opens them again: it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

std::string command_interpreter() {
    const char* comspec = std::getenv("COMSPEC");
    if (!comspec || !*comspec) return "/bin/sh";
    std::string interpreter = comspec;
    // A bare name in COMSPEC is looked up on PATH; when it is not there it is returned as it
    // stands, and starting it is left to fail or not.
    if (interpreter.find('/') == std::string::npos)
        if (std::optional<std::string> found = find_on_path(interpreter)) return *found;
    return interpreter;
}

bool is_batch_file(const std::string& path) {
    return path.size() >= 4 && fold(path.substr(path.size() - 4)) == ".BAT";
}

namespace {

// The folders in order, then PATH; a name with a slash is taken as it stands.
std::optional<FoundCommand> find_in(const std::vector<std::string>& folders, const std::string& name) {
    if (name.empty()) return std::nullopt;
    // on_path stays false here, so interpreter_command puts the same path back, quoted.
    if (name.find('/') != std::string::npos) {
        if (runnable(name)) return FoundCommand{name, false};
        return std::nullopt;
    }
    for (const std::string& folder : folders)
        if (std::optional<std::string> found = find_in_folder(folder, name)) return FoundCommand{*found, false};
    if (std::optional<std::string> found = find_on_path(name)) return FoundCommand{*found, true};
    return std::nullopt;
}

}  // namespace

std::optional<FoundCommand> find_command(const std::string& name) {
    // The current folder comes first, so a file there hides one of the same name in the program's
    // own folders or on PATH.
    return find_in({".", libexec_dir(), share_dir()}, name);
}

std::optional<FoundCommand> find_program(const std::string& name) {
    std::vector<std::string> folders;
    // This folder goes before all others when set and not empty. After it the order differs from
    // find_command: the program's libexec folder comes before the current one.
    if (const char* cipher_dir = std::getenv("KELU_CIPHER_DIR"); cipher_dir && *cipher_dir) folders.push_back(cipher_dir);
    for (std::string folder : {libexec_dir(), std::string("."), share_dir()}) folders.push_back(std::move(folder));
    return find_in(folders, name);
}

// Only the first word is looked up. With "menu a b" and an executable ./menu, the interpreter gets
// "-c" and "'./menu' a b"; with ./MENU.BAT typed as "menu.bat a b", it gets the path, "a" and "b"
// as separate arguments.
CommandLine interpreter_command(const Text& command_text) {
    std::string interpreter = command_interpreter();
    std::string text = cp437_to_utf8(command_text);
    std::size_t start = 0;
    while (start < text.size() && blank(text[start])) ++start;
    std::size_t end = start;
    while (end < text.size() && !blank(text[end])) ++end;
    // Keeps its leading blank, so it can be joined to the quoted path without adding one.
    std::string rest = text.substr(end);

    std::optional<FoundCommand> found = find_command(text.substr(start, end - start));
    if (found && is_batch_file(found->path)) {
        CommandLine line{interpreter, {interpreter, found->path}};
        for (std::string& word : words(rest)) line.argv.push_back(std::move(word));
        return line;
    }
    // A command found outside PATH is named by its path, since the interpreter would
    // not look there.
    if (found && !found->on_path) text = shell_quoted(found->path) + rest;
    // A text whose command is on PATH or was not found goes unchanged, so the interpreter's own
    // commands still work; an empty text goes as an empty command.
    return CommandLine{interpreter, {interpreter, "-c", text}};
}

std::optional<CommandLine> program_command(const Text& program, const std::vector<Text>& arguments) {
    std::optional<FoundCommand> found = find_program(cp437_to_utf8(program));
    if (!found) return std::nullopt;
    CommandLine line;
    if (is_batch_file(found->path)) {
        line.path = command_interpreter();
        line.argv = {line.path, found->path};
    } else {
        line.path = found->path;
        line.argv = {found->path};
    }
    // Each argument becomes one entry and passes through no shell parsing here, so blanks and
    // quotes in it survive.
    for (const Text& argument : arguments) line.argv.push_back(cp437_to_utf8(argument));
    return line;
}

}  // namespace kelu
