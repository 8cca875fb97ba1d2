// Unicode normal form C (by utf8proc) for what is typed: a letter and the marks after it
// are composed before the nearest-form table maps them, so that "é" typed as one
// character or as "e" and U+0301 gives the same bytes.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "base/os/locked_memory.h"

namespace kelu {

// Code points in locked memory, wiped when given back: they may be a password's.
using CodePoints = std::vector<char32_t, LockedAllocator<char32_t>>;

// The characters of a UTF-8 text in normal form C. A text that is not valid UTF-8 is
// decoded as next_utf8 does (U+FFFD for a bad sequence), unnormalized.
CodePoints composed_text(std::string_view utf8);

// The one character that a character and a combining mark after it compose to in normal
// form C; none when they stay two.
std::optional<char32_t> composed(char32_t base, char32_t mark);

// A combining mark (Unicode's categories Mn, Mc and Me): it belongs to the character
// before it.
bool combining_mark(char32_t c);

}  // namespace kelu
