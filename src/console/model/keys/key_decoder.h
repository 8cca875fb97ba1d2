// Terminal input to the PC's key texts: a pure function, so that every mapping is
// tested on its own.
#pragma once

#include <cstdint>
#include <span>

#include "base/text/code_page.h"
#include "console/model/keys/keys.h"

namespace kelu {

// The keys that the terminal library recognises and names, by the decoder's own codes
// (the terminal device gives them for the library's own, as in terminal/curses_keys.h).
namespace key_codes {
enum : std::uint32_t {
    unknown,  // a named key that the PC has no form for
    enter, backspace, shift_tab,
    up, down, left, right, home, end, page_up, page_down, ins, del,
    shift_up, shift_down, shift_left, shift_right, shift_home, shift_end, shift_page_up, shift_page_down,
    shift_ins, shift_del,
    // f1 + n - 1 is function key n as terminfo numbers them: 1-12 alone, 13-24 with
    // Shift, 25-36 with Ctrl, 37-48 with Ctrl and Shift, 49-60 with Alt.
    f1,
};
inline constexpr std::uint32_t function_keys = 60;
}  // namespace key_codes

// One unit of terminal input: a character (a Unicode code point), or a key code for a
// sequence the terminal library recognised.
struct TerminalInput {
    bool key_code = false;
    std::uint32_t value = 0;
    bool operator==(const TerminalInput&) const = default;
};

// A key the PC has no form for (a character with no code page 437 form, a key code with
// no scan code): the byte 0 and scan code 0, which no PC key gives. The answer input
// refuses it with the bell; the main screen drops it like any extended key.
inline const Text unknown_key = Text{'\0', '\0'};

// The key texts of input read together. A character with no code page 437 byte is
// typed as its nearest form, one key for each of its characters; one whose nearest form
// is empty is a formless key (keys.h); one that code page 437 draws at a control byte
// (♥, ←) is the unknown key, never Ctrl+C or Esc. An Esc directly
// followed by a letter, a digit or a sign is Alt with that key; an Esc followed by "["
// or "O" starts a terminal key sequence that the library did not know (the terminal and
// TERM disagree), decoded here, and the marks of a bracketed paste are among them.
// The characters are typed in the run's code page.
KeyTexts decode_keys(std::span<const TerminalInput> input, CodePage code_page = CodePage::cp437);

// The input stops inside a key sequence (an Esc, "[" and its numbers so far), which
// the rest of may still be on its way.
bool ends_inside_sequence(std::span<const TerminalInput> input);
// How long the rest of such a sequence is waited for, in milliseconds.
inline constexpr int escape_delay_ms = 25;

}  // namespace kelu
