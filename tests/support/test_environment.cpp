// Settings every test process starts with.
#include <cstdlib>

namespace {

// The flow tests put recording stand-ins for the cipher commands in their current
// folder; the real ones beside the program are found when none is there.
const bool cipher_dir_set = setenv("KELU_CIPHER_DIR", ".", 0) == 0;

}  // namespace
