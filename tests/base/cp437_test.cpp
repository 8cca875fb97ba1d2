// The one table of nearest forms: what a character that code page 437 lacks becomes
// when it is typed, pasted or shown by a command.
#include <gtest/gtest.h>

#include "base/text/cp437.h"
#include "base/text/normal_form.h"

namespace kelu {
namespace {

TEST(NearestForm, OfEachKindOfCharacter) {
    struct Case {
        const char* what;
        const char* typed;        // UTF-8
        std::optional<Text> form;  // code page 437
    };
    const Case cases[] = {
        {"a sentence of every kind", "Não há ÁGUA, só — pão e coração", cp437("Nao há AGUA, só - pao e coraçao")},
        {"letters code page 437 has stay", "áéíóúâêôàçÇÉüñ", "\xA0\x82\xA1\xA2\xA3\x83\x88\x93\x85\x87\x80\x90\x81\xA4"},
        {"small letters it lacks", "ãõ", "ao"},
        {"capitals it lacks", "ÃÕÁÍÓÚÂÊÔÀÈÌÒÙ", "AOAIOUAEOAEIOU"},
        {"other Latin letters", "ŁódźŒuvreÆøÐ", "L\xA2" "dzOEuvre\x92oD"},
        {"dashes and the minus sign", "a‐b‑c‒d–e—f―g−h", "a-b-c-d-e-f-g-h"},
        {"curly single quotes", "‘um’ d‛x‚", "'um' d'x'"},
        {"curly double quotes are not the double quote", "“aspas” „baixas‟", "\xAE" "aspas\xAF \xAE" "baixas\xAE"},
        {"ellipsis", "e…", "e..."},
        {"spaces", "a\u00A0b\u2003c\u202Fd\u3000e", "a b c d e"},
        {"characters that show nothing", "a\u200Bb\u00ADc\uFEFFd\u2060e", "abcde"},
        {"a mark standing alone after its letter", "na\u0303o", "nao"},
        {"a decomposed letter composes first", "cafe\u0301 E\u0301", "caf\x82 \x90"},
        {"a mark that composes with nothing stays alone", "x\u0301", "x"},
        {"signs", "€ © ™ ×", "EUR (C) TM x"},
        {"ASCII and control characters pass", "A\"z\x07\t", "A\"z\x07\t"},
        {"an emoji has none", "ok \U0001F600", std::nullopt},
        {"a Chinese character has none", "中", std::nullopt},
        {"nor has a broken UTF-8 sequence", "a\xC3", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(cp437_nearest_text(c.typed), c.form) << c.what;
}

TEST(NormalForm, ComposesALetterAndTheMarkAfterIt) {
    EXPECT_EQ(composed(U'e', U'\u0301'), U'é');
    EXPECT_EQ(composed(U'C', U'\u0327'), U'Ç');
    EXPECT_EQ(composed(U'a', U'\u0303'), U'ã');
    EXPECT_EQ(composed(U'x', U'\u0301'), std::nullopt);
    EXPECT_EQ(composed(U'é', U'\u0301'), std::nullopt);
    EXPECT_EQ(composed_text("cafe\u0301"), (CodePoints{U'c', U'a', U'f', U'é'}));
    EXPECT_EQ(composed_text("a\xC3"), (CodePoints{U'a', U'\uFFFD'}));
    for (char32_t mark : {U'\u0301', U'\u0327', U'\u20DD', U'\u0903'}) EXPECT_TRUE(combining_mark(mark));
    for (char32_t other : {U'a', U'\u00B4', U'\u200B', U'\u00AD', U'\U0001F600'}) EXPECT_FALSE(combining_mark(other));
}

TEST(NearestForm, IsTheOwnByteWhereCodePage437HasOne) {
    for (int byte = 128; byte < 255; ++byte)
        EXPECT_EQ(cp437_nearest(cp437_glyph(static_cast<std::uint8_t>(byte))), Text(1, static_cast<char>(byte))) << byte;
    EXPECT_EQ(cp437_nearest(U'\u00A0'), " ");  // byte 255, typed as the blank it looks like
    EXPECT_EQ(cp437_nearest(U'☺'), "\x01");    // a glyph of a control byte: the input refuses it
}

// A form the table gives is typed into an answer and may be stored in a document line:
// no control byte, and never the double quote that ends a stored line.
TEST(NearestForm, TableFormsAreTypeableAndKeepLinesWhole) {
    int forms = 0;
    for (char32_t c = 0xA0; c < 0x10000; ++c) {
        if (cp437_byte(c) && c != U'\u00A0') continue;
        std::optional<Text> form = cp437_nearest(c);
        if (!form) continue;
        ++forms;
        for (char ch : *form) {
            auto byte = static_cast<unsigned char>(ch);
            EXPECT_TRUE(byte >= 32 && byte != 127 && byte != '"') << std::hex << static_cast<std::uint32_t>(c);
        }
    }
    EXPECT_GT(forms, 150);
}

TEST(Cp437, LiteralsAndGlyphs) {
    EXPECT_EQ(cp437("Página"), "P\xa0gina");
    EXPECT_EQ(cp437("Título à você"), "T\xa1tulo \x85 voc\x88");
    EXPECT_EQ(cp437_glyph(0x01), U'\u263A');
    EXPECT_EQ(cp437_glyph(0x7F), U'\u2302');
    EXPECT_EQ(cp437_to_utf8("\x87"), "ç");
    EXPECT_EQ(cp437("pão €"), "pao EUR");  // nearest forms, as typed text
    EXPECT_EQ(cp437("\U0001F600"), "?");
}

}  // namespace
}  // namespace kelu
