// How a cell of the model looks on a terminal: its colours as the terminal numbers
// them and the character that shows its glyph.
#pragma once

#include <array>
#include <cstdint>

#include "base/text/code_page.h"
#include "console/model/screen.h"

namespace kelu {

struct Look {
    short fg = -1;  // terminal colour numbers; -1 on a terminal without colours
    short bg = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool operator==(const Look&) const = default;
};

// The terminal colour of a PC colour 0-7 (PC 1 blue is the terminal's 4, PC 4 red its 1).
short terminal_colour(int pc_colour);

// A terminal with 16 colours or more shows bright foregrounds as colours 8 to 15; one
// with 8 draws them bold; one without colours shows grey backgrounds reversed.
Look cell_look(const Cell& cell, int colours);

// An ASCII character in place of a glyph the terminal cannot show.
char ascii_stand_in(std::uint8_t byte);

// The wide character each byte shows: its glyph in the code page where the locale can
// write it in one cell, else its ASCII stand-in. Byte 0 shows as a blank.
std::array<wchar_t, 256> glyph_table(CodePage code_page = CodePage::cp437);

}  // namespace kelu
