// The password C and D are given: all of a descriptor's bytes ("--password-fd N", the
// form kelu uses, or standard input after "-"), taken exactly as the code page 437 bytes
// the program stores; standard input in UTF-8 after "--password-stdin", one line end at
// its end left out; or, by hand with no password form, typed on the terminal. A password
// is never taken from the arguments: other users see them in the process list, and the
// shell's history keeps them.
//
// Typed UTF-8 is put into normal form C and then becomes code page 437 by each
// character's nearest form, as the program stores what is typed. A character whose
// nearest form is empty (U+200B, or a mark that composes with nothing) is refused, as the
// program's password prompt beeps at it, so that nothing typed vanishes from a password.
#pragma once

#include <cstddef>

#include "common/passwords/secure_bytes.h"

namespace kelu::cipher {

inline constexpr std::size_t password_capacity = 4096;

enum class PasswordStatus { read, unreadable, too_long, no_form, invisible, no_terminal, differ };

inline constexpr char password_stdin_option[] = "--password-stdin";
inline constexpr char password_fd_option[] = "--password-fd";
inline constexpr char password_standard_input[] = "-";

// Every byte of the descriptor to its end, into a buffer of password_capacity bytes.
PasswordStatus read_descriptor(int fd, LockedBytes& password);

// The password of standard input in UTF-8 ("--password-stdin").
PasswordStatus read_standard_input(LockedBytes& password);

// The code page 437 form of a typed UTF-8 password: the one form, that kelu makes of the
// same typing.
PasswordStatus password_from_utf8(ByteView typed, LockedBytes& password);

}  // namespace kelu::cipher
