// Writing a command's output so that the file is either whole or not there at all.
#pragma once

#include "common/secure_bytes.h"

namespace kelu::cipher {

// Writes the bytes to a temporary file of mode 0600 in the target's folder, syncs it,
// renames it to the target and syncs the folder. On failure, or on SIGINT, SIGTERM, SIGHUP
// or SIGQUIT meanwhile, nothing is left under either name; errno tells why it failed.
bool write_atomically(const char* path, ByteView bytes);

}  // namespace kelu::cipher
