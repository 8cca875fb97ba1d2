#include "console/model/keys/key_decoder.h"

#include "console/model/keys/keys.h"

namespace kelu {

namespace {

enum class Mod { none, shift, ctrl, alt };

// Keys without a character, in the order of the scan code table below.
enum Named { up, down, left, right, home, end, page_up, page_down, ins, del, f1 };

// Scan codes of the PC: alone, with Shift, with Ctrl, with Alt.
constexpr unsigned char moved_scan[10][4] = {
    {72, 72, 141, 152}, {80, 80, 145, 160}, {75, 75, 115, 155}, {77, 77, 116, 157}, {71, 71, 119, 151},
    {79, 79, 117, 159}, {73, 73, 132, 153}, {81, 81, 118, 161}, {82, 82, 146, 162}, {83, 83, 147, 163},
};
constexpr unsigned char f1_to_f10_scan[4] = {59, 84, 94, 104};
constexpr unsigned char f11_scan[4] = {133, 135, 137, 139};
constexpr unsigned char f12_scan[4] = {134, 136, 138, 140};

Text pc_key(int named, Mod mod) {
    auto m = static_cast<int>(mod);
    if (named < f1) return keys::extended(moved_scan[named][m]);
    int n = named - f1 + 1;
    if (n <= 10) return keys::extended(static_cast<unsigned char>(f1_to_f10_scan[m] + n - 1));
    if (n == 11) return keys::extended(f11_scan[m]);
    if (n == 12) return keys::extended(f12_scan[m]);
    return unknown_key;
}

Text key_code_text(std::uint32_t code) {
    namespace k = key_codes;
    if (code == k::enter) return keys::enter;
    if (code == k::backspace) return keys::backspace;
    if (code == k::shift_tab) return keys::extended(keys::scan_shift_tab);
    // The codes of the moving keys come in the order of Named, alone and with Shift.
    static_assert(k::del - k::up == del && k::shift_del - k::shift_up == del);
    if (code >= k::up && code <= k::del) return pc_key(static_cast<int>(code - k::up), Mod::none);
    if (code >= k::shift_up && code <= k::shift_del) return pc_key(static_cast<int>(code - k::shift_up), Mod::shift);
    if (code >= k::f1 && code < k::f1 + k::function_keys) {
        int n = static_cast<int>(code - k::f1);
        static constexpr Mod group_mod[5] = {Mod::none, Mod::shift, Mod::ctrl, Mod::ctrl, Mod::alt};
        return pc_key(f1 + n % 12, group_mod[n / 12]);
    }
    return unknown_key;
}

// A character that code page 437 draws at a control byte (♥ at Ctrl+C, ← at Esc, ♪ at
// Enter): typed, it is a character, which no PC key gives, and never that control key.
bool control_glyph(std::uint32_t c, const Text& form) {
    auto byte = static_cast<unsigned char>(form[0]);
    return c >= 128 && form.size() == 1 && (byte < 32 || byte == 127);
}

// The keys of a character: one, or one for each character of its nearest form.
void add_character(KeyTexts& keys, std::uint32_t c, CodePage page) {
    if (c == 0) return keys.push_back(keys::extended(3));  // Ctrl+2 (Ctrl+@) on the PC
    if (c == 127) return keys.push_back(keys::backspace);   // the Backspace key of most terminals
    std::optional<Text> form = nearest_in(page, c);
    if (!form || (!form->empty() && control_glyph(c, *form))) return keys.push_back(unknown_key);
    if (form->empty()) return keys.push_back(keys::formless(c));
    for (char ch : *form) keys.push_back(Text(1, ch));
}

// What Alt with a character is: the PC's key for it, or for a character that no PC key
// gives, a key without a character all the same.
bool alt_takes(std::uint32_t c) { return c > ' ' && c != 127 && c < 0x110000 && (c < 128 || c >= 0xA0); }

Text alt_key(std::uint32_t c) {
    Text key = c < 128 ? keys::alt(static_cast<char>(c)) : Text{};
    return key.empty() ? unknown_key : key;
}

// The modifier of a terminal key sequence's second parameter (2 Shift, 3 Alt, 5 Ctrl,
// sums of those plus one); the PC has one code per key for the strongest of them.
Mod modifier(int parameter) {
    int bits = parameter - 1;
    if (bits <= 0) return Mod::none;
    if (bits & 2) return Mod::alt;
    if (bits & 4) return Mod::ctrl;
    return Mod::shift;
}

// The key of a final character common to CSI and SS3 sequences, if it is one.
std::optional<Text> letter_key(std::uint32_t final_char, Mod mod) {
    switch (final_char) {
    case 'A': return pc_key(up, mod);
    case 'B': return pc_key(down, mod);
    case 'C': return pc_key(right, mod);
    case 'D': return pc_key(left, mod);
    case 'H': return pc_key(home, mod);
    case 'F': return pc_key(end, mod);
    case 'P': return pc_key(f1, mod);
    case 'Q': return pc_key(f1 + 1, mod);
    case 'R': return pc_key(f1 + 2, mod);
    case 'S': return pc_key(f1 + 3, mod);
    default: return std::nullopt;
    }
}

Text tilde_key(int number, Mod mod) {
    switch (number) {
    case 1: case 7: return pc_key(home, mod);
    case 2: return pc_key(ins, mod);
    case 3: return pc_key(del, mod);
    case 4: case 8: return pc_key(end, mod);
    case 5: return pc_key(page_up, mod);
    case 6: return pc_key(page_down, mod);
    case 11: case 12: case 13: case 14: case 15: return pc_key(f1 + number - 11, mod);
    case 17: case 18: case 19: case 20: case 21: return pc_key(f1 + number - 12, mod);
    case 23: case 24: return pc_key(f1 + number - 13, mod);
    case 200: return keys::paste_start;
    case 201: return keys::paste_end;
    default: return unknown_key;
    }
}

// The application keypad's SS3 keys that give characters.
std::optional<Text> keypad_key(std::uint32_t final_char) {
    if (final_char == 'M') return keys::enter;
    if (final_char == 'X') return Text("=");
    if (final_char >= 'j' && final_char <= 'y') return Text(1, "*+,-./0123456789"[final_char - 'j']);
    return std::nullopt;
}

class Reader {
public:
    Reader(std::span<const TerminalInput> input, CodePage page) : input_(input), page_(page) {}

    KeyTexts keys() {
        KeyTexts keys;
        while (pos_ < input_.size()) {
            const TerminalInput& in = input_[pos_++];
            if (in.key_code) keys.push_back(key_code_text(in.value));
            else if (in.value == 27) keys.push_back(after_escape());
            else add_character(keys, in.value, page_);
        }
        return keys;
    }

private:
    // The character at pos + ahead, if it is one.
    std::optional<std::uint32_t> peek(std::size_t ahead = 0) const {
        if (pos_ + ahead >= input_.size() || input_[pos_ + ahead].key_code) return std::nullopt;
        return input_[pos_ + ahead].value;
    }

    Text after_escape() {
        std::optional<std::uint32_t> next = peek();
        if (!next) return keys::esc;
        if (*next == '[' || *next == 'O') {
            std::size_t start = pos_;
            ++pos_;
            if (std::optional<Text> key = sequence(*next == '[')) return *key;
            pos_ = start;
        }
        if (alt_takes(*next)) {
            ++pos_;
            return alt_key(*next);
        }
        return keys::esc;
    }

    // A CSI or SS3 sequence after its introducer; none if the input ends first.
    std::optional<Text> sequence(bool csi) {
        if (csi && peek() == U'[') {  // the Linux console's F1-F5: ESC [ [ A-E
            std::optional<std::uint32_t> letter = peek(1);
            if (!letter || *letter < 'A' || *letter > 'E') return std::nullopt;
            pos_ += 2;
            return pc_key(f1 + static_cast<int>(*letter - 'A'), Mod::none);
        }
        int numbers[2] = {0, 0};
        int count = 0;
        bool in_number = false;
        for (;;) {
            std::optional<std::uint32_t> c = peek();
            if (!c) return std::nullopt;
            if (*c >= '0' && *c <= '9') {
                if (count < 2 && numbers[count] < 10000) numbers[count] = numbers[count] * 10 + static_cast<int>(*c - '0');
                in_number = true;
            } else if (*c == ';') {
                ++count;
                in_number = false;
            } else {
                break;
            }
            ++pos_;
        }
        if (in_number) ++count;
        std::uint32_t final_char = *peek();
        if (final_char < 0x40 || final_char > 0x7E) return std::nullopt;
        ++pos_;
        // A modifier is the second number (ESC [ 1 ; 5 D) or, in SS3, the only one.
        Mod mod = modifier(count >= 2 ? numbers[1] : (!csi && count == 1) ? numbers[0] : 1);
        if (std::optional<Text> key = letter_key(final_char, mod)) return key;
        if (csi && final_char == '~') return tilde_key(numbers[0], mod);
        if (csi && final_char == 'Z') return keys::extended(keys::scan_shift_tab);
        if (!csi) return keypad_key(final_char);  // else it was Alt+O and a character
        return unknown_key;
    }

    std::span<const TerminalInput> input_;
    CodePage page_;
    std::size_t pos_ = 0;
};

}  // namespace

KeyTexts decode_keys(std::span<const TerminalInput> input, CodePage code_page) {
    return Reader(input, code_page).keys();
}

bool ends_inside_sequence(std::span<const TerminalInput> input) {
    std::size_t start = input.size();
    while (start > 0 && !input[start - 1].key_code && input[start - 1].value != 27) --start;
    if (start == 0 || input[start - 1].key_code) return false;
    std::span<const TerminalInput> after = input.subspan(start);
    if (after.empty()) return false;  // an Esc alone: ncurses waited for more already
    if (after[0].value != '[') return false;
    for (const TerminalInput& in : after.subspan(1))
        if (!((in.value >= '0' && in.value <= '9') || in.value == ';')) return false;
    return true;
}

}  // namespace kelu
