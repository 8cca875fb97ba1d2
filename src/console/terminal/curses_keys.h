// The key decoder's codes for the keys that ncurses names.
#pragma once

#include <cstdint>

namespace kelu {

// The key code (key_codes in key_decoder.h) of a KEY_ code of curses.h; unknown for a
// key that the PC has no form for.
std::uint32_t curses_key_code(int curses_key);

}  // namespace kelu
