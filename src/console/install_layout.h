// Where the program's companions lie: relative to its own executable, so that an
// install is relocatable and the build tree works the same way.
#pragma once

#include <string>

namespace kelu {

// The folder of the running executable.
std::string program_dir();
// <program_dir>/../libexec/kelu: the cipher commands.
std::string libexec_dir();
// <program_dir>/../share/kelu: help.dir and the listing batch files.
std::string share_dir();

}  // namespace kelu
