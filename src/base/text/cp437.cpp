/*
 * Converts text between UTF-8 and code page 437 with a glyph table, a table of substitute forms
 * and a small UTF-8 decoder and encoder. On the way in, next_utf8 or composed_text yields code
 * points, and cp437_nearest turns each into bytes: itself below 128, else a listed form, else the
 * byte of its glyph. On the way out, a byte of 128 or more becomes its glyph. Both tables are
 * constant, so no call depends on an earlier one, and code page 860 reuses the lookups and the
 * decoder.
 */
#include "base/text/cp437.h"

#include "base/text/normal_form.h"

namespace kelu {

namespace {

// Indexed by the byte. Bytes 1 to 31 and 127 have drawn glyphs as well, which cp437_to_utf8 leaves
// aside.
constexpr char32_t glyphs[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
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

// Characters that code page 437 lacks, in the form a Portuguese reader would write them
// on such a machine: a letter without its mark, a sign by its plain look, nothing for a
// mark standing alone after its letter or a character that shows nothing. Curly double
// quotes become « and », not the double quote, which would split a stored line when the
// document is read back. The no-break space (code page 437's byte 255) is a blank.
// Sorted by code point; the forms are written as UTF-8.
struct Nearest {
    // A single character is a range of one, so the search treats both kinds alike.
    constexpr Nearest(char32_t c, const char* f) : first(c), last(c), form(f) {}
    constexpr Nearest(char32_t from, char32_t to, const char* f) : first(from), last(to), form(f) {}
    char32_t first;
    char32_t last;
    // Each character of a form needs a byte in 437 and in 860, as the conversions dereference the
    // lookup; an empty form drops the character.
    const char* form;
};

// A new entry must keep the order and overlap no range, or listed_nearest_form stops before
// reaching it. Of the characters listed, only the no-break space has a byte in 437.
constexpr Nearest nearest_forms[] = {
    // Signs and letters of Latin-1.
    {U'\u00A0', " "}, {U'¦', "|"}, {U'©', "(C)"}, {U'\u00AD', ""}, {U'®', "(R)"}, {U'³', "3"},
    {U'´', "'"}, {U'¹', "1"}, {U'¾', "3/4"},
    {U'À', "A"}, {U'Á', "A"}, {U'Â', "A"}, {U'Ã', "A"}, {U'È', "E"}, {U'Ê', "E"}, {U'Ë', "E"},
    {U'Ì', "I"}, {U'Í', "I"}, {U'Î', "I"}, {U'Ï', "I"}, {U'Ð', "D"}, {U'Ò', "O"}, {U'Ó', "O"},
    {U'Ô', "O"}, {U'Õ', "O"}, {U'×', "x"}, {U'Ø', "O"}, {U'Ù', "U"}, {U'Ú', "U"}, {U'Û', "U"},
    {U'Ý', "Y"}, {U'Þ', "Th"}, {U'ã', "a"}, {U'ð', "d"}, {U'õ', "o"}, {U'ø', "o"}, {U'ý', "y"},
    {U'þ', "th"},
    // Latin Extended-A.
    {U'Ā', "A"}, {U'ā', "a"}, {U'Ă', "A"}, {U'ă', "a"}, {U'Ą', "A"}, {U'ą', "a"}, {U'Ć', "C"},
    {U'ć', "c"}, {U'Ĉ', "C"}, {U'ĉ', "c"}, {U'Ċ', "C"}, {U'ċ', "c"}, {U'Č', "C"}, {U'č', "c"},
    {U'Ď', "D"}, {U'ď', "d"}, {U'Đ', "D"}, {U'đ', "d"}, {U'Ē', "E"}, {U'ē', "e"}, {U'Ĕ', "E"},
    {U'ĕ', "e"}, {U'Ė', "E"}, {U'ė', "e"}, {U'Ę', "E"}, {U'ę', "e"}, {U'Ě', "E"}, {U'ě', "e"},
    {U'Ĝ', "G"}, {U'ĝ', "g"}, {U'Ğ', "G"}, {U'ğ', "g"}, {U'Ġ', "G"}, {U'ġ', "g"}, {U'Ģ', "G"},
    {U'ģ', "g"}, {U'Ĥ', "H"}, {U'ĥ', "h"}, {U'Ħ', "H"}, {U'ħ', "h"}, {U'Ĩ', "I"}, {U'ĩ', "i"},
    {U'Ī', "I"}, {U'ī', "i"}, {U'Ĭ', "I"}, {U'ĭ', "i"}, {U'Į', "I"}, {U'į', "i"}, {U'İ', "I"},
    {U'ı', "i"}, {U'Ĳ', "IJ"}, {U'ĳ', "ij"}, {U'Ĵ', "J"}, {U'ĵ', "j"}, {U'Ķ', "K"}, {U'ķ', "k"},
    {U'Ĺ', "L"}, {U'ĺ', "l"}, {U'Ļ', "L"}, {U'ļ', "l"}, {U'Ľ', "L"}, {U'ľ', "l"}, {U'Ŀ', "L"},
    {U'ŀ', "l"}, {U'Ł', "L"}, {U'ł', "l"}, {U'Ń', "N"}, {U'ń', "n"}, {U'Ņ', "N"}, {U'ņ', "n"},
    {U'Ň', "N"}, {U'ň', "n"}, {U'ŉ', "'n"}, {U'Ŋ', "N"}, {U'ŋ', "n"}, {U'Ō', "O"}, {U'ō', "o"},
    {U'Ŏ', "O"}, {U'ŏ', "o"}, {U'Ő', "O"}, {U'ő', "o"}, {U'Œ', "OE"}, {U'œ', "oe"}, {U'Ŕ', "R"},
    {U'ŕ', "r"}, {U'Ŗ', "R"}, {U'ŗ', "r"}, {U'Ř', "R"}, {U'ř', "r"}, {U'Ś', "S"}, {U'ś', "s"},
    {U'Ŝ', "S"}, {U'ŝ', "s"}, {U'Ş', "S"}, {U'ş', "s"}, {U'Š', "S"}, {U'š', "s"}, {U'Ţ', "T"},
    {U'ţ', "t"}, {U'Ť', "T"}, {U'ť', "t"}, {U'Ŧ', "T"}, {U'ŧ', "t"}, {U'Ũ', "U"}, {U'ũ', "u"},
    {U'Ū', "U"}, {U'ū', "u"}, {U'Ŭ', "U"}, {U'ŭ', "u"}, {U'Ů', "U"}, {U'ů', "u"}, {U'Ű', "U"},
    {U'ű', "u"}, {U'Ų', "U"}, {U'ų', "u"}, {U'Ŵ', "W"}, {U'ŵ', "w"}, {U'Ŷ', "Y"}, {U'ŷ', "y"},
    {U'Ÿ', "Y"}, {U'Ź', "Z"}, {U'ź', "z"}, {U'Ż', "Z"}, {U'ż', "z"}, {U'Ž', "Z"}, {U'ž', "z"},
    {U'ſ', "s"},
    // Marks standing alone, spaces, dashes, quotes and other punctuation.
    {U'\u0300', U'\u036F', ""}, {U'\u2000', U'\u200A', " "}, {U'\u200B', U'\u200D', ""},
    {U'\u2010', U'\u2015', "-"}, {U'‘', U'‛', "'"}, {U'“', "«"}, {U'”', "»"}, {U'„', U'‟', "«"},
    {U'…', "..."}, {U'\u202F', " "}, {U'′', "'"}, {U'‹', "<"}, {U'›', ">"}, {U'\u205F', " "},
    {U'\u2060', ""}, {U'€', "EUR"}, {U'™', "TM"}, {U'\u2212', "-"}, {U'\u3000', " "}, {U'\uFEFF', ""},
};

}  // namespace

char32_t cp437_glyph(std::uint8_t byte) { return glyphs[byte]; }

std::optional<std::uint8_t> cp437_byte(char32_t code_point) {
    if (code_point < 128) return static_cast<std::uint8_t>(code_point);
    // Starts at 1, since code point 0 was answered above. The low glyphs count too: § (U+00A7)
    // gives byte 21.
    for (int byte = 1; byte < 256; ++byte)
        if (glyphs[byte] == code_point) return static_cast<std::uint8_t>(byte);
    return std::nullopt;
}

// Judges by the lead byte alone. A byte that cannot lead, a continuation byte or one from 0xF8 up,
// counts as 1, so a caller stepping by the result always moves on.
std::size_t utf8_sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

// Needs pos below the size. Moves pos past a decoded character, or by one byte when the sequence
// is broken, so a loop over the text ends on malformed input too.
char32_t next_utf8(std::string_view text, std::size_t& pos) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(pos);
    const int length = static_cast<int>(utf8_sequence_length(lead));
    // A length of 1 means ASCII or a byte that cannot lead; -1 marks the latter.
    int extra = lead < 0x80 ? 0 : length > 1 ? length - 1 : -1;
    if (extra == 0) {
        ++pos;
        return lead;
    }
    // The sequence's last byte lies at pos + extra, so one cut short by the end of the text is
    // given up before it is read.
    if (extra < 0 || pos + extra >= text.size()) {
        ++pos;
        return U'\uFFFD';
    }
    // The mask keeps the lead's payload: 0x1F, 0x0F or 0x07 for 1, 2 or 3 further bytes. For é, C3
    // A9, it gives 3, and 3 << 6 | 0x29 is 0xE9.
    char32_t code_point = lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) {
            // Skips the lead alone, so the byte after it is tried as a new start and a good
            // character there is not lost.
            ++pos;
            return U'\uFFFD';
        }
        code_point = (code_point << 6) | (byte(pos + i) & 0x3F);
    }
    pos += extra + 1;
    return code_point;
}

// The limits are what 7, 11 and 16 payload bits can hold; U+20A7 takes three bytes, E2 82 A7.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::optional<std::string_view> listed_nearest_form(char32_t code_point) {
    for (const Nearest& entry : nearest_forms) {
        // Relies on the order of the table: for ¡ (U+00A1) the search passes the entry at U+00A0
        // and stops at ¦ (U+00A6).
        if (code_point < entry.first) break;
        if (code_point > entry.last) continue;
        // May be an empty view, which means "write nothing"; no value means "not listed".
        return std::string_view(entry.form);
    }
    return std::nullopt;
}

std::optional<Text> cp437_nearest(char32_t code_point) {
    if (code_point < 128) return Text(1, static_cast<char>(code_point));
    // The listed form comes before the glyph's own byte, which makes the no-break space a blank
    // (32) and not byte 255.
    if (std::optional<std::string_view> utf8 = listed_nearest_form(code_point)) {
        Text form;
        // One character can become several bytes, as ¾ does with "3/4", or none; “ becomes «, byte
        // 0xAE.
        for (std::size_t pos = 0; pos < utf8->size();) form += static_cast<char>(*cp437_byte(next_utf8(*utf8, pos)));
        return form;
    }
    std::optional<std::uint8_t> byte = cp437_byte(code_point);
    if (!byte) return std::nullopt;
    return Text(1, static_cast<char>(*byte));
}

std::optional<Text> cp437_nearest_text(std::string_view utf8) {
    Text out;
    // Composed first, or a letter followed by U+0303 would lose its tilde: a mark on its own has
    // an empty form.
    for (char32_t c : composed_text(utf8)) {
        std::optional<Text> form = cp437_nearest(c);
        if (!form) return std::nullopt;
        out += *form;
    }
    return out;
}

Text cp437(std::string_view utf8) {
    Text out;
    for (std::size_t pos = 0; pos < utf8.size();) {
        // A byte that breaks UTF-8 arrives as U+FFFD, which has no form, and so becomes "?" like
        // any other character without one.
        std::optional<Text> form = cp437_nearest(next_utf8(utf8, pos));
        out += form ? *form : Text("?");
    }
    return out;
}

std::string cp437_to_utf8(std::string_view text) {
    std::string out;
    for (char c : text) {
        auto byte = static_cast<std::uint8_t>(c);
        // Control bytes pass unchanged, so CR and LF survive; 0x82 becomes é.
        append_utf8(out, byte < 128 ? byte : cp437_glyph(byte));
    }
    return out;
}

}  // namespace kelu
