// Reading the file a command works on, whole.
#pragma once

#include "common/secure_bytes.h"

namespace kelu::cipher {

// False with errno set when the file cannot be opened or read.
bool read_whole_file(const char* path, Bytes& bytes);

}  // namespace kelu::cipher
