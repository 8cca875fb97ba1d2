#include "console/terminal/terminal_look.h"

#include <climits>
#include <cstdlib>
#include <cwchar>

namespace kelu {

namespace {

// Bytes 0-31 and 128-255, each by a character of similar shape or meaning.
constexpr char low_stand_ins[] = " oo****.#o#MFdd*><|!PS_|^v><L-^v";
// Indexed by byte - 128, sixteen to a row: 0xB0 is entry 48, the start of the fourth row.
constexpr char high_stand_ins[] =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--24!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFTOd8fen"
    "=+><()/~o..vn2# ";
static_assert(sizeof low_stand_ins == 33 && sizeof high_stand_ins == 129);

// A glyph of width 0 or 2 would push the rest of its row out of line.
bool shows_in_one_cell(wchar_t glyph) {
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    return std::wcrtomb(bytes, glyph, &state) != static_cast<std::size_t>(-1) && ::wcwidth(glyph) == 1;
}

}  // namespace

short terminal_colour(int pc_colour) {
    // The PC has blue in bit 0 and red in bit 2, the terminal the reverse: 1 becomes 4, 6 becomes
    // 3.
    static constexpr short colours[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return colours[pc_colour & 7];
}

Look cell_look(const Cell& cell, int colours) {
    Look look;
    look.blink = cell.blink;
    bool bright = cell.fg >= 8;
    if (colours < 8) {
        look.reverse = cell.bg == 7;
        look.bold = bright;
        return look;
    }
    // PC colour 12 becomes 1 + 8 = 9 with 16 colours, but 1 with bold when there are only 8.
    look.fg = static_cast<short>(terminal_colour(cell.fg) + (bright && colours >= 16 ? 8 : 0));
    look.bg = terminal_colour(cell.bg);
    look.bold = bright && colours < 16;
    return look;
}

char ascii_stand_in(std::uint8_t byte) {
    if (byte < 32) return low_stand_ins[byte];
    if (byte == 127) return '^';
    if (byte >= 128) return high_stand_ins[byte - 128];
    return static_cast<char>(byte);
}

namespace {

// The stand-in of a byte of the code page: that of 437's byte of the same glyph, or of
// the first letter of its nearest form there (860's Á stands as A).
char stand_in(CodePage code_page, std::uint8_t byte) {
    if (code_page == CodePage::cp437 || byte < 128) return ascii_stand_in(byte);
    const char32_t glyph = glyph_of(code_page, byte);
    if (std::optional<std::uint8_t> same = byte_of(CodePage::cp437, glyph)) return ascii_stand_in(*same);
    std::optional<Text> form = nearest_in(CodePage::cp437, glyph);
    return form && !form->empty() ? ascii_stand_in(static_cast<std::uint8_t>((*form)[0])) : '?';
}

}  // namespace

std::array<wchar_t, 256> glyph_table(CodePage code_page) {
    std::array<wchar_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        auto glyph = static_cast<wchar_t>(glyph_of(code_page, static_cast<std::uint8_t>(byte)));
        // A null character would end the string built for the cell.
        if (byte == 0) glyph = L' ';
        const auto b = static_cast<std::uint8_t>(byte);
        table[byte] = shows_in_one_cell(glyph) ? glyph : static_cast<wchar_t>(stand_in(code_page, b));
    }
    return table;
}

}  // namespace kelu
