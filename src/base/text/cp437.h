// Code page 437: the one place where the program's bytes meet Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelu {

// A text of the program: code page 437 bytes, any byte allowed.
using Text = std::string;

// The glyph of a byte as a Unicode code point (0x01 is U+263A, 0x7F is U+2302; 0 is U+0000).
char32_t cp437_glyph(std::uint8_t byte);

// The byte whose glyph is this code point, if there is one. Code points below 128
// are their own byte, so control characters pass through unchanged.
std::optional<std::uint8_t> cp437_byte(char32_t code_point);

// The code page 437 form of a typed character: its own byte where code page 437 has
// it, else the nearest form a Portuguese reader would write ("ã" -> "a", "—" -> "-",
// "…" -> "..."); nothing when there is none (an emoji, say). A no-break space is a
// blank, and a mark that stands alone after its letter (U+0301) or a character that
// shows nothing (U+200B) has the empty form.
std::optional<Text> cp437_nearest(char32_t code_point);
// The nearest form that table lists for a character code page 437 lacks, in UTF-8 (ASCII,
// « and », or nothing); none for one it does not list.
std::optional<std::string_view> listed_nearest_form(char32_t code_point);
// A whole UTF-8 text so converted, its letters and marks composed first (normal form C);
// nothing if any of its characters has no form.
std::optional<Text> cp437_nearest_text(std::string_view utf8);

// A UTF-8 literal of the source turned into code page 437 ("Página = "), each
// character in its nearest form; one with none becomes "?".
Text cp437(std::string_view utf8);

// Code page 437 bytes as UTF-8, with bytes below 128 passed through as ASCII
// (file names on disk, arguments for commands).
std::string cp437_to_utf8(std::string_view text);

// UTF-8 to code page 437 as cp437() does; a decoding helper shared by the devices.
// Returns the code point at text[pos] and advances pos; an invalid sequence gives U+FFFD.
char32_t next_utf8(std::string_view text, std::size_t& pos);
// The bytes of the UTF-8 sequence this byte begins: 1 for ASCII, and for a byte that
// begins none (a continuation, or one no sequence starts with), which stands alone.
std::size_t utf8_sequence_length(unsigned char lead);

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace kelu
