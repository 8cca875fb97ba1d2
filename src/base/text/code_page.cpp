/*
 * Converts between code points, UTF-8 and the bytes of code pages 437 and 860. The lower half is
 * shared, so 860 has a table for its upper half alone and leaves the rest to the cp437 functions.
 * byte_of finds exact matches, nearest_in adds substitute forms, and the text functions apply
 * these character by character. A character without a form refuses the whole text in
 * nearest_text_in and becomes "?" in text_in and converted.
 */
#include "base/text/code_page.h"

#include "base/text/normal_form.h"

namespace kelu {

namespace {

// Code page 860 from 0x80 on; below, it draws every byte as 437 does.
constexpr char32_t upper_860[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E3, 0x00E0, 0x00C1, 0x00E7,
    0x00EA, 0x00CA, 0x00E8, 0x00CD, 0x00D4, 0x00EC, 0x00C3, 0x00C2,
    0x00C9, 0x00C0, 0x00C8, 0x00F4, 0x00F5, 0x00F2, 0x00DA, 0x00F9,
    0x00CC, 0x00D5, 0x00DC, 0x00A2, 0x00A3, 0x00D9, 0x20A7, 0x00D3,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x00D2, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// What 437 has and 860 lacks, as a Portuguese reader would write it in 860.
struct Lacking {
    char32_t code_point;
    const char* form;
};
constexpr Lacking lacking_in_860[] = {
    {U'ä', "a"}, {U'å', "a"}, {U'ë', "e"}, {U'ï', "i"}, {U'î', "i"}, {U'Ä', "A"}, {U'Å', "A"}, {U'æ', "ae"},
    {U'Æ', "AE"}, {U'ö', "o"}, {U'û', "u"}, {U'ÿ', "y"}, {U'Ö', "O"}, {U'¥', "Y"}, {U'ƒ', "f"}, {U'⌐', "¬"},
};

Text bytes_of_form(CodePage page, std::string_view utf8) {
    Text form;
    // The lookup is dereferenced unchecked, so a form may hold only characters that have a byte in
    // the page, such as ASCII, « and ».
    for (std::size_t pos = 0; pos < utf8.size();) form += static_cast<char>(*byte_of(page, next_utf8(utf8, pos)));
    return form;
}

}  // namespace

std::optional<CodePage> code_page_numbered(unsigned number) {
    if (number == 437) return CodePage::cp437;
    if (number == 860) return CodePage::cp860;
    return std::nullopt;
}

std::optional<CodePage> code_page_named(std::string_view setting) {
    if (setting.empty() || setting == "437") return CodePage::cp437;
    if (setting == "860") return CodePage::cp860;
    return std::nullopt;
}

std::optional<std::string> code_page_refusal(std::string_view setting) {
    if (code_page_named(setting)) return std::nullopt;
    return "kelu: KELU_CODE_PAGE deve ser 437 ou 860.";
}

char32_t glyph_of(CodePage page, std::uint8_t byte) {
    return page == CodePage::cp860 && byte >= 128 ? upper_860[byte - 128] : cp437_glyph(byte);
}

std::optional<std::uint8_t> byte_of(CodePage page, char32_t code_point) {
    if (page == CodePage::cp437 || code_point < 128) return cp437_byte(code_point);
    // The low bytes are searched too, as 1 to 31 have glyphs above 127: U+263A gives 1. Byte 0 is
    // its own code point, answered above.
    for (int byte = 1; byte < 256; ++byte)
        if (glyph_of(page, static_cast<std::uint8_t>(byte)) == code_point) return static_cast<std::uint8_t>(byte);
    return std::nullopt;
}

std::optional<Text> nearest_in(CodePage page, char32_t code_point) {
    if (page == CodePage::cp437) return cp437_nearest(code_point);
    if (code_point < 128) return Text(1, static_cast<char>(code_point));
    // The no-break space is typed as the blank it looks like, as under 437.
    if (code_point != U'\u00A0')
        if (std::optional<std::uint8_t> byte = byte_of(page, code_point)) return Text(1, static_cast<char>(*byte));
    // Reached by the no-break space and by characters without a byte of their own. À has a byte in
    // 860, so the "A" listed for 437 must not be tried before it.
    if (std::optional<std::string_view> form = listed_nearest_form(code_point)) return bytes_of_form(page, *form);
    for (const Lacking& entry : lacking_in_860)
        if (entry.code_point == code_point) return bytes_of_form(page, entry.form);
    return std::nullopt;
}

std::optional<Text> nearest_text_in(CodePage page, std::string_view utf8) {
    Text out;
    for (char32_t c : composed_text(utf8)) {
        // An empty form, as for a zero-width space, is a success that adds nothing; only a missing
        // form refuses the text.
        std::optional<Text> form = nearest_in(page, c);
        if (!form) return std::nullopt;
        out += *form;
    }
    return out;
}

Text text_in(CodePage page, std::string_view utf8) {
    Text out;
    // Not composed first: a combining mark from U+0300 to U+036F written after its letter is
    // dropped, since its listed form is empty.
    for (std::size_t pos = 0; pos < utf8.size();) {
        std::optional<Text> form = nearest_in(page, next_utf8(utf8, pos));
        out += form ? *form : Text("?");
    }
    return out;
}

std::string utf8_of(CodePage page, std::string_view text) {
    std::string out;
    for (char c : text) {
        auto byte = static_cast<std::uint8_t>(c);
        // A line feed stays 0x0A here, while glyph_of would turn it into U+25D9.
        append_utf8(out, byte < 128 ? byte : glyph_of(page, byte));
    }
    return out;
}

Text converted(std::string_view text, CodePage from, CodePage to) {
    if (from == to) return Text(text);
    Text out;
    for (char c : text) {
        auto byte = static_cast<std::uint8_t>(c);
        if (byte < 128) {
            out += c;
            continue;
        }
        const char32_t glyph = glyph_of(from, byte);
        // The exact glyph comes first, so the no-break space keeps byte 255, where nearest_in
        // would make it a blank.
        if (std::optional<std::uint8_t> same = byte_of(to, glyph)) {
            out += static_cast<char>(*same);
            continue;
        }
        // The text can grow: æ, 0x91 in 437, becomes "ae" in 860, while ã, 0x84 in 860, becomes
        // "a" in 437.
        std::optional<Text> form = nearest_in(to, glyph);
        out += form ? *form : Text("?");
    }
    return out;
}

}  // namespace kelu
