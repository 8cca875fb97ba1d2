// Reading the file a command works on, whole.
#pragma once

#include "common/secure_bytes.h"

namespace kelu::cipher {

enum class InputRead { read, not_regular, failed };

// Only a regular file is read: a link is not followed, and a FIFO or a device is refused
// without waiting on it. Failed: errno tells why.
InputRead read_whole_file(const char* path, Bytes& bytes);

}  // namespace kelu::cipher
