// Terminal input to the PC's key texts: a pure function, so that every mapping is
// tested on its own.
#pragma once

#include <cstdint>
#include <vector>

#include "console/cp437.h"

namespace kelu {

// One unit of input as ncurses reads it: a character (a Unicode code point), or a
// KEY_ code of curses.h for a sequence ncurses recognised.
struct TerminalInput {
    bool key_code = false;
    std::uint32_t value = 0;
    bool operator==(const TerminalInput&) const = default;
};

// A key the PC has no form for (a character outside code page 437, a key code with no
// scan code): the byte 0 and scan code 0, which no PC key gives. The answer input
// refuses it with the bell; the main screen drops it like any extended key.
inline const Text unknown_key = Text{'\0', '\0'};

// The key texts of input read together. An Esc directly followed by a letter is Alt
// with that letter; an Esc followed by "[" or "O" starts a terminal key sequence that
// ncurses did not know (the terminal and TERM disagree), decoded here.
std::vector<Text> decode_keys(const std::vector<TerminalInput>& input);

}  // namespace kelu
