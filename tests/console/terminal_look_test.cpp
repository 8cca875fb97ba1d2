/*
 * Checks how a PC screen cell is shown on a terminal: its colours and attributes by the number of
 * colours there are, and its character by locale and code page. cell_look, terminal_colour and
 * ascii_stand_in are compared with fixed values. glyph_table depends on the process-wide locale,
 * so that test sets the locale before each group of calls and puts the old one back at the end.
 */
#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <string>

#include "console/terminal/terminal_look.h"

namespace kelu {
namespace {

TEST(TerminalLook, PcColoursOnTerminalsOfEachKind) {
    Cell grey_on_blue{'x', 7, 1, false};
    Cell yellow_on_blue{'x', 14, 1, false};
    Cell blinking_red_on_grey{'x', 4, 7, true};

    EXPECT_EQ(cell_look(grey_on_blue, 256), (Look{7, 4, false, false, false}));
    // PC colour 14 is 8 + 6: 6 becomes 3, and with 256 colours the bright half is kept as 3 + 8 =
    // 11. With 8 colours it stays 3 and the first flag stands for the brightness. With none both
    // colours are -1, and the last flag marks the grey background.
    EXPECT_EQ(cell_look(yellow_on_blue, 256), (Look{11, 4, false, false, false}));
    EXPECT_EQ(cell_look(blinking_red_on_grey, 16), (Look{1, 7, false, true, false}));
    EXPECT_EQ(cell_look(yellow_on_blue, 8), (Look{3, 4, true, false, false}));
    EXPECT_EQ(cell_look(blinking_red_on_grey, 0), (Look{-1, -1, false, true, true}));

    // The PC has blue in bit 0 and red in bit 2, the terminal the other way round, so the two bits
    // swap: 3 (011) becomes 6 (110), while 2 and 5 stay.
    const short expected[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int pc = 0; pc < 8; ++pc) EXPECT_EQ(terminal_colour(pc), expected[pc]) << pc;
}

TEST(TerminalLook, AsciiStandInsAreAscii) {
    for (int byte = 0; byte < 256; ++byte) {
        char c = ascii_stand_in(static_cast<std::uint8_t>(byte));
        EXPECT_TRUE(c >= 32 && c < 127) << byte;
    }
    EXPECT_EQ(ascii_stand_in(0x87), 'c');
    EXPECT_EQ(ascii_stand_in(0xC4), '-');
    EXPECT_EQ(ascii_stand_in(0xB3), '|');
    EXPECT_EQ(ascii_stand_in('A'), 'A');
}

TEST(TerminalLook, GlyphsFollowTheLocale) {
    // Copied into a string, because a later setlocale may overwrite the text the pointer leads to.
    std::string before = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    std::array<wchar_t, 256> ascii = glyph_table();
    EXPECT_EQ(ascii[0x87], L'c');
    EXPECT_EQ(ascii[0x01], L'o');
    EXPECT_EQ(ascii['A'], L'A');
    EXPECT_EQ(ascii[0], L' ');
    // Under 860 the stand-ins follow its letters: Á stands as A, ã as a, a line as a line.
    std::array<wchar_t, 256> portuguese_ascii = glyph_table(CodePage::cp860);
    EXPECT_EQ(portuguese_ascii[0x86], L'A');
    EXPECT_EQ(portuguese_ascii[0x84], L'a');
    EXPECT_EQ(portuguese_ascii[0x87], L'c');
    EXPECT_EQ(portuguese_ascii[0xC4], L'-');
    // setlocale gives null and changes nothing where this locale is not installed; the Unicode
    // checks are then skipped.
    if (std::setlocale(LC_ALL, "C.UTF-8")) {
        std::array<wchar_t, 256> unicode = glyph_table();
        EXPECT_EQ(unicode[0x87], L'ç');
        EXPECT_EQ(unicode[0x01], L'\u263A');
        EXPECT_EQ(unicode[0xC4], L'\u2500');
        EXPECT_EQ(unicode[0], L' ');
        // Under 860 the Portuguese letters, and 437's glyphs below 128 and for the lines.
        std::array<wchar_t, 256> portuguese = glyph_table(CodePage::cp860);
        EXPECT_EQ(portuguese[0x84], L'ã');
        EXPECT_EQ(portuguese[0x8E], L'Ã');
        EXPECT_EQ(portuguese[0x87], L'ç');
        EXPECT_EQ(portuguese[0x01], L'\u263A');
        EXPECT_EQ(portuguese[0xC9], L'\u2554');
        EXPECT_EQ(unicode[0x84], L'ä');
    }
    std::setlocale(LC_ALL, before.c_str());
}

}  // namespace
}  // namespace kelu
