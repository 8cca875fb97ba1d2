// The search fold: every letter of both code pages as its glyph, marks stripped and case
// folded, so that a text typed either way finds a line of either code page.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include <utf8proc.h>

#include "base/text/code_page.h"
#include "base/text/search_fold.h"

namespace kelu {
namespace {

// One table row. The byte is unsigned so that 0x80 to 0xFF compare as 128 to 255 and can key a
// map. The fold is a string, not a character, because it may be longer than the letter: ß (0xE1)
// folds to "ss".
struct Letter {
    unsigned char byte;
    const char* glyph;  // as a check on the code page's table, in UTF-8
    // What folded() must give, in UTF-8 whatever the page: 0x84 is ä in 437 and ã in 860, and both
    // fold to "a".
    const char* fold;
};

// Every letter above 127 of each code page and its fold.
const std::map<CodePage, std::vector<Letter>> letters = {
    {CodePage::cp437, {
        {0x80, "Ç", "c"},
        {0x81, "ü", "u"},
        {0x82, "é", "e"},
        {0x83, "â", "a"},
        {0x84, "ä", "a"},
        {0x85, "à", "a"},
        {0x86, "å", "a"},
        {0x87, "ç", "c"},
        {0x88, "ê", "e"},
        {0x89, "ë", "e"},
        {0x8A, "è", "e"},
        {0x8B, "ï", "i"},
        {0x8C, "î", "i"},
        {0x8D, "ì", "i"},
        {0x8E, "Ä", "a"},
        {0x8F, "Å", "a"},
        {0x90, "É", "e"},
        {0x91, "æ", "æ"},
        {0x92, "Æ", "æ"},
        {0x93, "ô", "o"},
        {0x94, "ö", "o"},
        {0x95, "ò", "o"},
        {0x96, "û", "u"},
        {0x97, "ù", "u"},
        {0x98, "ÿ", "y"},
        {0x99, "Ö", "o"},
        {0x9A, "Ü", "u"},
        {0x9F, "ƒ", "ƒ"},
        {0xA0, "á", "a"},
        {0xA1, "í", "i"},
        {0xA2, "ó", "o"},
        {0xA3, "ú", "u"},
        {0xA4, "ñ", "n"},
        {0xA5, "Ñ", "n"},
        {0xA6, "ª", "ª"},
        {0xA7, "º", "º"},
        {0xE0, "α", "α"},
        {0xE1, "ß", "ss"},
        {0xE2, "Γ", "γ"},
        {0xE3, "π", "π"},
        {0xE4, "Σ", "σ"},
        {0xE5, "σ", "σ"},
        {0xE6, "µ", "μ"},
        {0xE7, "τ", "τ"},
        {0xE8, "Φ", "φ"},
        {0xE9, "Θ", "θ"},
        {0xEA, "Ω", "ω"},
        {0xEB, "δ", "δ"},
        {0xED, "φ", "φ"},
        {0xEE, "ε", "ε"},
        {0xFC, "ⁿ", "ⁿ"},
    }},
    {CodePage::cp860, {
        {0x80, "Ç", "c"},
        {0x81, "ü", "u"},
        {0x82, "é", "e"},
        {0x83, "â", "a"},
        {0x84, "ã", "a"},
        {0x85, "à", "a"},
        {0x86, "Á", "a"},
        {0x87, "ç", "c"},
        {0x88, "ê", "e"},
        {0x89, "Ê", "e"},
        {0x8A, "è", "e"},
        {0x8B, "Í", "i"},
        {0x8C, "Ô", "o"},
        {0x8D, "ì", "i"},
        {0x8E, "Ã", "a"},
        {0x8F, "Â", "a"},
        {0x90, "É", "e"},
        {0x91, "À", "a"},
        {0x92, "È", "e"},
        {0x93, "ô", "o"},
        {0x94, "õ", "o"},
        {0x95, "ò", "o"},
        {0x96, "Ú", "u"},
        {0x97, "ù", "u"},
        {0x98, "Ì", "i"},
        {0x99, "Õ", "o"},
        {0x9A, "Ü", "u"},
        {0x9D, "Ù", "u"},
        {0x9F, "Ó", "o"},
        {0xA0, "á", "a"},
        {0xA1, "í", "i"},
        {0xA2, "ó", "o"},
        {0xA3, "ú", "u"},
        {0xA4, "ñ", "n"},
        {0xA5, "Ñ", "n"},
        {0xA6, "ª", "ª"},
        {0xA7, "º", "º"},
        {0xA9, "Ò", "o"},
        {0xE0, "α", "α"},
        {0xE1, "ß", "ss"},
        {0xE2, "Γ", "γ"},
        {0xE3, "π", "π"},
        {0xE4, "Σ", "σ"},
        {0xE5, "σ", "σ"},
        {0xE6, "µ", "μ"},
        {0xE7, "τ", "τ"},
        {0xE8, "Φ", "φ"},
        {0xE9, "Θ", "θ"},
        {0xEA, "Ω", "ω"},
        {0xEB, "δ", "δ"},
        {0xED, "φ", "φ"},
        {0xEE, "ε", "ε"},
        {0xFC, "ⁿ", "ⁿ"},
    }},
};

// append_utf8 adds to the end of its string, so each call starts from an empty one.
std::string utf8(char32_t c) {
    std::string out;
    append_utf8(out, c);
    return out;
}

// Relies on utf8proc numbering its letter categories in a row: upper, lower, title, modifier,
// other. The last two bring in ⁿ and ª, which is why the tables list them though they fold to
// themselves.
bool is_letter(char32_t c) {
    const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
    return category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_LO;
}

// Walks all 256 bytes and checks the table in both directions: a byte whose glyph is a letter must
// have a row, and another byte must have none. A row forgotten or put at a wrong byte therefore
// fails here.
TEST(SearchFold, EveryLetterOfBothCodePages) {
    for (const auto& [page, table] : letters) {
        SCOPED_TRACE(number_of(page));
        std::map<unsigned char, const Letter*> listed;
        for (const Letter& letter : table) listed[letter.byte] = &letter;
        for (int byte = 0; byte < 256; ++byte) {
            const char32_t glyph = glyph_of(page, static_cast<std::uint8_t>(byte));
            // The length is given because byte 0 would end a C string and leave nothing to fold.
            const std::string folded_byte(folded(page, std::string(1, static_cast<char>(byte))));
            if (byte >= 'A' && byte <= 'Z') {
                EXPECT_EQ(folded_byte, std::string(1, static_cast<char>(byte - 'A' + 'a')));
            } else if (byte >= 'a' && byte <= 'z') {
                EXPECT_EQ(folded_byte, std::string(1, static_cast<char>(byte)));
            } else if (byte >= 128 && is_letter(glyph)) {
                // Must stop the test, not just fail: operator[] on a missing byte would insert a
                // null pointer, which the next line dereferences.
                ASSERT_TRUE(listed.count(static_cast<unsigned char>(byte))) << "letter not in the table: " << byte;
                const Letter& letter = *listed[static_cast<unsigned char>(byte)];
                EXPECT_EQ(utf8(glyph), letter.glyph) << byte;
                EXPECT_EQ(folded_byte, letter.fold) << byte;
            } else {
                // A sign such as ¢ (0x9B in both pages) must have no row and folds to itself.
                EXPECT_FALSE(listed.count(static_cast<unsigned char>(byte))) << byte;
                // Anything else is its glyph as it stands (a control byte's too).
                EXPECT_EQ(folded_byte, utf8(glyph)) << byte;
            }
        }
    }
}

// A line is folded under its own page and the wanted text under the page it was typed in, so the
// two meet in UTF-8 even where their bytes differ.
TEST(SearchFold, MaeFindsItsFormsInEitherCodePage) {
    // In page 860 these are m 0x84 e and M 0x8E E: the small and the capital letter share no byte,
    // and only the fold brings them together.
    const std::string mae_860 = text_in(CodePage::cp860, "mãe"), capitals_860 = text_in(CodePage::cp860, "MÃE");
    // The literal is split because \x takes every hex digit that follows, and the e would join the
    // 84.
    ASSERT_EQ(mae_860, "m\x84" "e");
    const LockedString wanted = folded(CodePage::cp437, "mae");
    for (const auto& [page, line] : std::vector<std::pair<CodePage, std::string>>{
             {CodePage::cp860, "a " + mae_860 + " dela"},
             {CodePage::cp860, capitals_860},
             {CodePage::cp437, "MAE"},
             {CodePage::cp437, "Mae"}}) {
        EXPECT_TRUE(folded_holds(page, line, wanted)) << line;
        // A wanted text typed with its mark loses it too: MÃE folds to "mae" and so finds the
        // unaccented "MAE" of page 437.
        EXPECT_TRUE(folded_holds(page, line, folded(CodePage::cp860, capitals_860))) << line;
    }
    // Only marks are dropped, not the difference between letters: õ folds to o, and "moe" does not
    // hold "mae".
    EXPECT_FALSE(folded_holds(CodePage::cp860, "m" + text_in(CodePage::cp860, "õ") + "e", wanted));
}

}  // namespace
}  // namespace kelu
