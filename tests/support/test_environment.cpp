// Settings every test process starts with.
#include <cstdlib>

#include "support/screen/test_settings.h"

extern char** environ;

namespace {

// The programs the tests start (kelu on a pseudo-terminal) look for the cipher commands
// in their current folder first, where a test may put recording stand-ins, and beside
// the program when none is there. A console in the test process takes the same from
// test_settings().
const bool cipher_dir_set = setenv("KELU_CIPHER_DIR", ".", 0) == 0;

}  // namespace

namespace kelu::test {

std::vector<std::string> this_environment() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
    return entries;
}

}  // namespace kelu::test
