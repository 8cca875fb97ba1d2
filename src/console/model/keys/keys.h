// Key texts as poll_key gives them: one character, or the byte 0 and the PC scan code.
#pragma once

#include <optional>
#include <vector>

#include "base/secrets/wiping_allocator.h"
#include "base/text/cp437.h"

namespace kelu::keys {

inline Text extended(unsigned char scan_code) { return Text{'\0', static_cast<char>(scan_code)}; }

inline const Text enter = "\r";
inline const Text esc = "\x1b";
inline const Text backspace = "\b";
inline const Text tab = "\t";
inline const Text ctrl_c = "\x03";

constexpr unsigned char scan_f1 = 59;  // F1 to F10 are 59 to 68
constexpr unsigned char scan_f11 = 133;
constexpr unsigned char scan_f12 = 134;
constexpr unsigned char scan_home = 71;
constexpr unsigned char scan_up = 72;
constexpr unsigned char scan_page_up = 73;
constexpr unsigned char scan_left = 75;
constexpr unsigned char scan_right = 77;
constexpr unsigned char scan_end = 79;
constexpr unsigned char scan_down = 80;
constexpr unsigned char scan_page_down = 81;
constexpr unsigned char scan_ins = 82;
constexpr unsigned char scan_del = 83;
constexpr unsigned char scan_shift_tab = 15;

inline Text f(int n) { return extended(n <= 10 ? scan_f1 + n - 1 : n == 11 ? scan_f11 : scan_f12); }
inline const Text home = extended(scan_home);
inline const Text end = extended(scan_end);
inline const Text left = extended(scan_left);
inline const Text right = extended(scan_right);
inline const Text up = extended(scan_up);
inline const Text down = extended(scan_down);
inline const Text page_up = extended(scan_page_up);
inline const Text page_down = extended(scan_page_down);
inline const Text ins = extended(scan_ins);
inline const Text del = extended(scan_del);

// Alt with a letter, a digit or a sign: the scan code of its key on the PC (Alt+A is
// 0 and 30, Alt+1 is 0 and 120, Alt+/ is 0 and 53); a shifted sign is its key's (Alt+?
// is Alt+/). Empty for a character that no key of the PC gives.
Text alt(char key);

// Not keys: where a paste begins and ends, as a terminal with bracketed paste tells.
// They come in order with the keys, and the console takes them out.
inline const Text paste_start = extended(0xFE);
inline const Text paste_end = extended(0xFF);

// Not a PC key either: a character whose nearest form is empty (a combining mark,
// U+200B), its code point in UTF-8 after the byte 0 and 0xFD. The answer field composes
// a mark with the character before it and beeps at the rest in a password; everything
// else drops it as a key without a character.
Text formless(char32_t c);
std::optional<char32_t> formless_character(const Text& key);

}  // namespace kelu::keys

namespace kelu {

// Keys as they arrive, in memory that is wiped when it is given back.
using KeyTexts = std::vector<Text, WipingAllocator<Text>>;

}  // namespace kelu::keys
