// Where the program's companions lie: relative to its own executable, so that an
// install is relocatable and the build tree works the same way.
#pragma once

#include <string>

namespace kelu {

// The folder of the running executable; empty when it cannot be known.
std::string program_dir();
// The install's libexec folder for kelu, as the build configured it relative to the
// program's folder (bin/../libexec/kelu by default): the cipher commands. Empty when
// the program's folder cannot be known.
std::string libexec_dir();
// The install's data folder for kelu (bin/../share/kelu by default): help.dir and the
// listing batch files. Empty as libexec_dir is.
std::string share_dir();

}  // namespace kelu
