// Writing a command's output so that its name never shows anything but the whole output.
#pragma once

#include "common/secure_bytes.h"

namespace kelu::cipher {

enum class Written {
    whole,            // under its name, and the name is synced
    not_written,      // nothing is left under the name or any other; errno tells why
    folder_unsynced,  // under its name, but the folder's sync failed (errno): a power cut may lose it
};

// Writes the bytes to an unnamed file of mode 0600 in the target's folder, syncs it, gives
// it the target's name (replacing an existing file at once) and syncs the folder. Where the
// file system has no unnamed files, a hidden ".<name>.XXXXXX" beside the target holds the
// bytes meanwhile; it is removed on failure and on SIGINT, SIGTERM, SIGHUP or SIGQUIT, and
// only a kill outright leaves it.
Written write_atomically(const char* path, ByteView bytes);

}  // namespace kelu::cipher
