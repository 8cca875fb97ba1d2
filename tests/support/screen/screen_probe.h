// Reading the screen model in tests: rows as UTF-8 text and cells by colour.
#pragma once

#include <string>

#include "console/model/screen.h"

namespace kelu::test {

// The glyphs of a row (columns from..to, 1-based), as UTF-8; byte 0 shows as a blank.
std::string row_text(const Screen& screen, int row, int from = 1, int to = Screen::columns);

// The same row with its trailing blanks removed.
std::string row_trimmed(const Screen& screen, int row);

// True when every cell of the range has these colours (foreground 0-15, background 0-7).
bool cells_coloured(const Screen& screen, int row, int from, int to, int fg, int bg);

// "fg on bg" of one cell, for readable failure messages.
std::string colours_at(const Screen& screen, int row, int column);

}  // namespace kelu::test
