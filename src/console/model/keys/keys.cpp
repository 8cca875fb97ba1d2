#include "console/model/keys/keys.h"

#include <cctype>
#include <string_view>

namespace kelu::keys {

namespace {

// The keys of the PC's main block in the order of their scan codes from 16 (Q) to 53 (/);
// blanks stand for keys that give no character.
constexpr std::string_view letter_rows = "qwertyuiop[]  asdfghjkl;'` \\zxcvbnm,./";
// Digits and the two signs after them: Alt gives 120 to 131 for them.
constexpr std::string_view digit_row = "1234567890-=";
// A shifted sign and the key it is on.
constexpr std::string_view shifted = "!@#$%^&*()_+{}:\"~|<>?";
constexpr std::string_view unshifted = "1234567890-=[];'`\\,./";

constexpr char formless_mark = '\xFD';

}  // namespace

Text formless(char32_t c) {
    Text key{'\0', formless_mark};
    append_utf8(key, c);
    return key;
}

std::optional<char32_t> formless_character(const Text& key) {
    if (key.size() < 3 || key[0] != '\0' || key[1] != formless_mark) return std::nullopt;
    std::size_t pos = 2;
    return next_utf8(key, pos);
}

Text alt(char key) {
    auto c = static_cast<char>(std::tolower(static_cast<unsigned char>(key)));
    if (std::size_t at = shifted.find(c); at != std::string_view::npos) c = unshifted[at];
    if (c == ' ') return Text{};
    if (std::size_t at = letter_rows.find(c); at != std::string_view::npos)
        return extended(static_cast<unsigned char>(16 + at));
    if (std::size_t at = digit_row.find(c); at != std::string_view::npos)
        return extended(static_cast<unsigned char>(120 + at));
    return Text{};
}

}  // namespace kelu::keys
