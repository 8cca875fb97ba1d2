// What the command line asks for. Without arguments the program runs; --help and
// --version are answered on standard output with status 0; --change-password NAME
// changes that document's password; --find runs the search, whose text is asked on the
// screen; anything else is refused with one line on standard error and status 2.
#pragma once

#include <optional>
#include <string>

namespace kelu {

struct Invocation {
    bool run = true;     // no argument: the full-screen program
    int status = 0;      // otherwise the exit status, with these:
    std::string output;  // for standard output
    std::string error;   // for standard error
    // --change-password NAME: the document's name; run stays true, without the screen.
    std::optional<std::string> change_password;
    bool find = false;   // --find: the search of the folder's documents, on the program's screen
};

Invocation read_command_line(int argc, const char* const* argv);

}  // namespace kelu
