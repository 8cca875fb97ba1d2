// The password C and D are given: all of standard input when the argument is "-" (the
// program writes the code page 437 bytes and closes the pipe), else the argument itself,
// typed by hand in UTF-8 and turned into the code page 437 bytes the program would send.
#pragma once

#include <cstddef>

#include "common/secure_bytes.h"

namespace kelu::cipher {

inline constexpr std::size_t password_capacity = 4096;

enum class PasswordStatus { read, unreadable, too_long, not_cp437 };

// Fills a buffer of password_capacity bytes. The argument is wiped afterwards, so the
// password does not linger in the process's command line.
PasswordStatus read_password(char* argument, LockedBytes& password);

}  // namespace kelu::cipher
