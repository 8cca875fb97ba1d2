// Code page 860 beside 437: its table, its nearest forms, and texts of one in the other.
#include <gtest/gtest.h>

#include "base/sealed/sealed_form.h"
#include "base/text/code_page.h"

namespace kelu {
namespace {

// glibc's IBM860 from 0x80 to 0xFF, in UTF-8, eight bytes a line.
constexpr const char* ibm860_upper[16] = {
    "ÇüéâãàÁç", "êÊèÍÔìÃÂ", "ÉÀÈôõòÚù", "ÌÕÜ¢£Ù₧Ó", "áíóúñÑªº", "¿Ò¬½¼¡«»", "░▒▓│┤╡╢╖", "╕╣║╗╝╜╛┐",
    "└┴┬├─┼╞╟", "╚╔╩╦╠═╬╧", "╨╤╥╙╘╒╓╫", "╪┘┌█▄▌▐▀", "αßΓπΣσµτ", "ΦΘΩδ∞φε∩", "≡±≥≤⌠⌡÷≈", "°∙·√ⁿ²■\u00A0",
};

TEST(CodePage860, EveryByteToUnicodeAndBack) {
    std::string expected;
    for (const char* line : ibm860_upper) expected += line;
    std::string upper;
    for (int byte = 128; byte < 256; ++byte) upper += static_cast<char>(byte);
    EXPECT_EQ(utf8_of(CodePage::cp860, upper), expected);
    for (int byte = 1; byte < 256; ++byte) {
        const auto b = static_cast<std::uint8_t>(byte);
        if (byte < 128) {
            EXPECT_EQ(glyph_of(CodePage::cp860, b), cp437_glyph(b)) << byte;
        }
        EXPECT_EQ(byte_of(CodePage::cp860, glyph_of(CodePage::cp860, b)), b) << byte;
        if (byte >= 128 && byte != 255) {
            EXPECT_EQ(nearest_in(CodePage::cp860, glyph_of(CodePage::cp860, b)), Text(1, static_cast<char>(byte)));
        }
    }
}

TEST(CodePage860, NearestForms) {
    struct Case {
        const char* what;
        const char* typed;
        std::optional<Text> in_860;
    };
    const Case cases[] = {
        {"every Portuguese letter has its byte", "Querida mãe, não esqueça. AÇÃO Õ ÁÍÓÚÂÊÔÀ",
         "Querida m\x84" "e, n\x84o esque\x87" "a. A\x80\x8EO \x99 \x86\x8B\x9F\x96\x8F\x89\x8C\x91"},
        {"a decomposed letter composes first", "na\u0303o", "n\x84o"},
        {"letters 437 has and 860 lacks lose their mark", "äåëïîÄÅæÆöûÿÖ¥ƒ⌐", "aaeiiAAaeAEouyOYf\xAA"},
        {"the table's other forms", "— “x” € a\u00A0b", "- \xAEx\xAF EUR a b"},
        {"an emoji has none", "\U0001F600", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(nearest_text_in(CodePage::cp860, c.typed), c.in_860) << c.what;
    EXPECT_EQ(text_in(CodePage::cp860, "Página \U0001F600"), "P\xA0gina ?");
    EXPECT_EQ(text_in(CodePage::cp437, "Não"), "Nao");
}

TEST(CodePage860, TextsOfOnePageInTheOther) {
    // 860's ã and Á under 437; 437's ä æ Å ÿ ¥ ƒ ⌐ under 860; control bytes and box lines stay.
    EXPECT_EQ(converted("n\x84o \x86gua \x01\x7F \xC9", CodePage::cp860, CodePage::cp437), "nao Agua \x01\x7F \xC9");
    EXPECT_EQ(converted("\x84\x91\x8F\x98\x9D\x9F\xA9 \xA0\xC9\xFF", CodePage::cp437, CodePage::cp860),
              "aaeAyYf\xAA \xA0\xC9\xFF");
    EXPECT_EQ(converted("\x84", CodePage::cp860, CodePage::cp860), "\x84");
}

TEST(CodePage860, TheSettingsValues) {
    EXPECT_EQ(code_page_named(""), CodePage::cp437);
    EXPECT_EQ(code_page_named("437"), CodePage::cp437);
    EXPECT_EQ(code_page_named("860"), CodePage::cp860);
    for (const char* refused : {"850", " 860", "860 ", "cp860", "0860"}) EXPECT_EQ(code_page_named(refused), std::nullopt);
    EXPECT_EQ(code_page_numbered(860), CodePage::cp860);
    EXPECT_EQ(code_page_numbered(850), std::nullopt);
}

// Version 3's header records the code page; one it does not know makes it no header, so
// that D keeps such a file as damaged. Versions 1 and 2 are 437.
TEST(SealedFormVersion3, RecordsTheCodePage) {
    SealedHeader header{{1, 8192, 1}, {}, {}, 3, CodePage::cp860};
    const std::string head = encode_header(header);
    ASSERT_EQ(head.size(), 64u);
    EXPECT_EQ(head.substr(22, 2), "\x5C\x03");  // after the lanes
    EXPECT_EQ(parse_header(head)->code_page, CodePage::cp860);
    EXPECT_EQ(recorded_code_page(head), CodePage::cp860);
    EXPECT_EQ(recorded_code_page(std::string(notice_opening) + head), CodePage::cp860);
    EXPECT_EQ(parse_header(head.substr(0, 63)), std::nullopt);
    for (unsigned other : {850u, 0u, 438u}) {
        std::string bytes = head;
        bytes[22] = static_cast<char>(other & 0xFF);
        bytes[23] = static_cast<char>(other >> 8);
        EXPECT_EQ(parse_header(bytes), std::nullopt) << other;
    }
    header.version = 2;
    EXPECT_EQ(parse_header(encode_header(header))->code_page, CodePage::cp437);
    EXPECT_EQ(recorded_code_page("\"plain\"\r\n"), std::nullopt);
}

}  // namespace
}  // namespace kelu
