// The password C and D are given: all of a descriptor's bytes ("--password-fd N", the
// form kelu uses, or standard input after "-"), taken exactly as the code page 437 bytes
// the program stores; standard input in UTF-8 after "--password-stdin", one line end at
// its end left out; the password itself as the first argument, in UTF-8; or, by hand
// with no password argument, typed on the terminal. Typed UTF-8 becomes code page 437 by
// each character's nearest form, as the program stores what is typed.
#pragma once

#include <cstddef>

#include "common/secure_bytes.h"

namespace kelu::cipher {

inline constexpr std::size_t password_capacity = 4096;

enum class PasswordStatus { read, unreadable, too_long, no_form, no_terminal, differ };

inline constexpr char password_stdin_option[] = "--password-stdin";
inline constexpr char password_fd_option[] = "--password-fd";

// Every byte of the descriptor to its end, into a buffer of password_capacity bytes.
PasswordStatus read_descriptor(int fd, LockedBytes& password);

// Fills a buffer of password_capacity bytes from the first argument. The argument is
// wiped afterwards, so the password does not linger in the process's command line.
PasswordStatus read_password(char* argument, LockedBytes& password);

// The code page 437 form of a typed UTF-8 password.
PasswordStatus password_from_utf8(ByteView typed, LockedBytes& password);

}  // namespace kelu::cipher
