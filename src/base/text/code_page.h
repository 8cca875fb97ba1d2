// The code pages a run may use: 437, the PC's own, and 860, the Portuguese one, which
// holds every Portuguese letter and keeps 437's box-drawing characters where they are.
// A run uses one throughout (KELU_CODE_PAGE); each sealed document records its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/text/cp437.h"

namespace kelu {

enum class CodePage : std::uint16_t { cp437 = 437, cp860 = 860 };

// The code page of that number, if it is one of the two.
std::optional<CodePage> code_page_numbered(unsigned number);
// The setting's value ("437" or "860"); an empty one is 437.
std::optional<CodePage> code_page_named(std::string_view setting);
// The message, naming the program, that refuses any other value; none when it may stand.
std::optional<std::string> code_page_refusal(std::string_view setting);
inline unsigned number_of(CodePage page) { return static_cast<unsigned>(page); }

// The glyph of a byte (0x00 to 0x7F, control bytes included, alike in both).
char32_t glyph_of(CodePage page, std::uint8_t byte);
// The byte whose glyph is this code point, if there is one; below 128 its own.
std::optional<std::uint8_t> byte_of(CodePage page, char32_t code_point);

// The form of a typed character in the code page: its own byte, else the nearest form
// (as cp437_nearest; under 860 a letter that 437 has and 860 lacks, ä or ö, loses its
// mark); nothing when there is none.
std::optional<Text> nearest_in(CodePage page, char32_t code_point);
// A whole UTF-8 text so converted, composed first; nothing if a character has no form.
std::optional<Text> nearest_text_in(CodePage page, std::string_view utf8);
// A UTF-8 literal of the source in the code page, "?" for a character with no form.
Text text_in(CodePage page, std::string_view utf8);
// The code page's bytes as UTF-8, bytes below 128 passed through as ASCII.
std::string utf8_of(CodePage page, std::string_view text);
// A text of one code page in the other: bytes below 128 stay, each other byte becomes
// its glyph's byte or its nearest form there ("?" when it has none).
Text converted(std::string_view text, CodePage from, CodePage to);
// The same appended to a string of any allocator (locked memory, for a document): byte by
// byte, each form short enough to stay out of the heap on its way.
template <class String>
void append_converted(String& out, std::string_view text, CodePage from, CodePage to) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (static_cast<unsigned char>(text[at]) < 128) out += text[at];
        else out += std::string_view(converted(text.substr(at, 1), from, to));
    }
}

}  // namespace kelu
