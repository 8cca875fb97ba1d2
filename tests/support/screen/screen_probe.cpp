/*
 * Turns cells of the screen model into text and colour answers that a test can compare.
 */
#include "support/screen/screen_probe.h"

namespace kelu::test {

std::string row_text(const Screen& screen, int row, int from, int to) {
    std::string out;
    for (int column = from; column <= to; ++column) {
        std::uint8_t ch = screen.cell(row, column).ch;
        // Bytes 32 to 127 are already their own code points; the other nonzero ones go through the
        // code page 437 table.
        append_utf8(out, ch == 0 ? U' ' : ch < 128 && ch >= 32 ? ch : cp437_glyph(ch));
    }
    return out;
}

std::string row_trimmed(const Screen& screen, int row) {
    std::string text = row_text(screen, row);
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

bool cells_coloured(const Screen& screen, int row, int from, int to, int fg, int bg) {
    // Stops at the first cell that differs; an empty range counts as coloured.
    for (int column = from; column <= to; ++column) {
        const Cell& cell = screen.cell(row, column);
        if (cell.fg != fg || cell.bg != bg) return false;
    }
    return true;
}

std::string colours_at(const Screen& screen, int row, int column) {
    const Cell& cell = screen.cell(row, column);
    return std::to_string(cell.fg) + " on " + std::to_string(cell.bg) + (cell.blink ? " blink" : "");
}

}  // namespace kelu::test
