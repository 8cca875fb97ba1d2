/*
 * Checks how terminal input becomes the key texts the console works with. An input element is
 * either a character or a key code; chars and code build the two kinds, and decode_keys turns a
 * whole run of them into a list of keys. Escape sequences spread over several characters must come
 * out as one key, and input that fits no known key must still give something. ends_inside_sequence
 * is tested apart: it tells whether a run stops in the middle of such a sequence.
 */
#include <gtest/gtest.h>

#include "console/model/keys/key_decoder.h"
#include "console/model/keys/keys.h"
#include <clocale>
#include "console/terminal/curses_keys.h"
#include "console/terminal/terminal_look.h"

// Last: its macros (scroll, clear, move) would clash with the screen model's names.
#include <curses.h>

namespace kelu {
namespace {

// A plain literal passed here ends at its first NUL, which is why the Ctrl+@ case hands over a
// std::u32string of length 1.
std::vector<TerminalInput> chars(std::u32string_view text) {
    std::vector<TerminalInput> input;
    for (char32_t c : text) input.push_back({false, c});
    return input;
}

// A key that ncurses names, as the terminal device hands it to the decoder.
TerminalInput code(int key) { return {true, curses_key_code(key)}; }

struct Case {
    const char* what;
    std::vector<TerminalInput> input;
    KeyTexts keys;
};

// A complete sequence that names no known key gives one unknown_key. An incomplete one is not
// swallowed: Esc [ 1 ; falls back to Alt+[ and the characters 1 and ;. Esc itself stays a key of
// its own when it stands alone or comes before a blank, another Esc or a key code.
TEST(KeyDecoder, MapsTerminalInputToPcKeyTexts) {
    using namespace keys;
    // In a CSI sequence the number after the semicolon is the modifier: 2 is Shift, 3 Alt and 5
    // Ctrl, so 1;5D is Ctrl+Left, while Shift+Right is plain right. Curses numbers shifted
    // function keys onward in twelves, which makes KEY_F(13) Shift+F1, KEY_F(25) Ctrl+F1 and
    // KEY_F(49) Alt+F1. Literals such as "\x1b" and "a" are written apart because a hex escape
    // would take the a as another digit.
    const Case cases[] = {
        {"letters and digits", chars(U"aZ9 "), {"a", "Z", "9", " "}},
        {"Enter as CR", chars(U"\r"), {enter}},
        {"Ctrl+J is line feed", chars(U"\n"), {"\n"}},
        {"Backspace as DEL and as ^H", chars(U"\x7f\b"), {backspace, backspace}},
        {"Tab", chars(U"\t"), {tab}},
        {"control characters pass", chars(U"\x01\x13"), {"\x01", "\x13"}},
        {"Ctrl+@ is Ctrl+2", chars(std::u32string(1, U'\0')), {extended(3)}},
        {"Esc alone", chars(U"\x1b"), {esc}},
        {"Esc then blank", chars(U"\x1b "), {esc, " "}},
        {"two Esc", chars(U"\x1b\x1b"), {esc, esc}},
        {"Alt+letter", chars(U"\x1b" U"a\x1b" U"M"), {alt('a'), alt('m')}},
        {"Alt+digit", chars(U"\x1b" U"1\x1b" U"3\x1b" U"0"), {extended(120), extended(122), extended(129)}},
        {"Alt+sign, shifted or not", chars(U"\x1b/\x1b?\x1b-\x1b=\x1b,\x1b;\x1b]"),
         {extended(53), extended(53), extended(130), extended(131), extended(51), extended(39), extended(27)}},
        {"Alt with a character no PC key gives", chars(U"\x1b" U"ç\x1bã"), {unknown_key, unknown_key}},
        {"code page 437 letters", chars(U"çéÇ░"), {"\x87", "\x82", "\x80", "\xb0"}},
        {"nearest forms, one key a character", chars(U"ãÕ—…"), {"a", "O", "-", ".", ".", "."}},
        {"no form at all", chars(U"\U0001F600\u4E2D"), {unknown_key, unknown_key}},
        {"a glyph of a control byte is no control key", chars(U"♥←♪◘☺•"),
         {unknown_key, unknown_key, unknown_key, unknown_key, unknown_key, unknown_key}},
        {"a character whose form is empty is a formless key, for the answer field",
         chars(U"a\u0303o\u200B"), {"a", keys::formless(U'\u0303'), "o", keys::formless(U'\u200B')}},
        {"curses arrows", {code(KEY_UP), code(KEY_DOWN), code(KEY_LEFT), code(KEY_RIGHT)}, {up, down, left, right}},
        {"curses editing keys",
         {code(KEY_HOME), code(KEY_END), code(KEY_PPAGE), code(KEY_NPAGE), code(KEY_IC), code(KEY_DC)},
         {home, end, page_up, page_down, ins, del}},
        {"curses keypad corners", {code(KEY_A1), code(KEY_C1), code(KEY_A3), code(KEY_C3)}, {home, end, page_up, page_down}},
        {"curses Find and Select", {code(KEY_FIND), code(KEY_SELECT)}, {home, end}},
        {"curses F1 F10 F11 F12", {code(KEY_F(1)), code(KEY_F(10)), code(KEY_F(11)), code(KEY_F(12))}, {f(1), f(10), f(11), f(12)}},
        {"curses Shift, Ctrl, Alt F1", {code(KEY_F(13)), code(KEY_F(25)), code(KEY_F(49))}, {extended(84), extended(94), extended(104)}},
        {"curses Shift+F12", {code(KEY_F(24))}, {extended(136)}},
        {"curses Shift+Tab", {code(KEY_BTAB)}, {extended(15)}},
        {"curses Backspace and keypad Enter", {code(KEY_BACKSPACE), code(KEY_ENTER)}, {backspace, enter}},
        {"curses key without PC form", {code(KEY_B2), code(KEY_MOUSE)}, {unknown_key, unknown_key}},
        {"CSI arrows", chars(U"\x1b[A\x1b[D"), {up, left}},
        {"CSI Home End", chars(U"\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[7~\x1b[8~"), {home, end, home, end, home, end}},
        {"CSI Ins Del PgUp PgDn", chars(U"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"), {ins, del, page_up, page_down}},
        {"CSI F5 F6 F11 F12", chars(U"\x1b[15~\x1b[17~\x1b[23~\x1b[24~"), {f(5), f(6), f(11), f(12)}},
        {"CSI Ctrl+Left, Alt+Up, Shift+Right", chars(U"\x1b[1;5D\x1b[1;3A\x1b[1;2C"), {extended(115), extended(152), right}},
        {"CSI Ctrl+PgUp, Ctrl+F5", chars(U"\x1b[5;5~\x1b[15;5~"), {extended(132), extended(98)}},
        {"CSI Shift+Tab", chars(U"\x1b[Z"), {extended(15)}},
        {"CSI unknown", chars(U"\x1b[99~\x1b[202~"), {unknown_key, unknown_key}},
        {"bracketed paste marks", chars(U"\x1b[200~n\r\x1b[201~"), {paste_start, "n", enter, paste_end}},
        {"Linux console F1", chars(U"\x1b[[A"), {f(1)}},
        {"SS3 F1 and arrows", chars(U"\x1bOP\x1bOS\x1bOA\x1bOH"), {f(1), f(4), up, home}},
        {"SS3 keypad", chars(U"\x1bOM\x1bOp\x1bOy\x1bOk"), {enter, "0", "9", "+"}},
        {"incomplete CSI is Alt+[ and characters", chars(U"\x1b[1;"), {alt('['), "1", ";"}},
        {"Esc O alone is Alt+O", chars(U"\x1bO"), {alt('o')}},
        {"Esc O and a character", chars(U"\x1bOz"), {alt('o'), "z"}},
        {"Esc before a key code", {{false, 27}, code(KEY_UP)}, {esc, up}},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_keys(c.input), c.keys) << c.what;
}

TEST(KeyDecoder, OddInputNeverBreaksIt) {
    // Long digit runs, stray finals and codes far out of range give some key each time.
    std::vector<TerminalInput> input = chars(U"\x1b[99999999999999999999;9999999999999999~\x1b[;;;;m\x1bO;");
    // The largest positive int as a curses key, followed by the last code point of Unicode.
    input.push_back(code(0x7fffffff));
    input.push_back({false, 0x10ffff});
    KeyTexts keys = decode_keys(input);
    EXPECT_FALSE(keys.empty());
    // The first two sequences are complete, so each gives exactly one unknown key. The huge
    // numbers must not wrap round to those of a real key.
    EXPECT_EQ(keys[0], unknown_key);
    EXPECT_EQ(keys[1], unknown_key);
}

TEST(KeyDecoder, TakesItsOwnKeyCodesUpToTheLastFunctionKey) {
    using namespace keys;
    // Puts the decoder's own key code straight into the input, whereas code() first translates a
    // curses number. Both ways have to agree on where the function keys end.
    auto own = [](std::uint32_t key_code) { return TerminalInput{true, key_code}; };
    const std::vector<TerminalInput> input = {
        own(key_codes::up),  own(key_codes::shift_del), own(key_codes::f1), own(key_codes::f1 + 59),
        own(key_codes::f1 + 60), own(key_codes::unknown), own(0x7fffffff), code(KEY_F(60)), code(KEY_F(61)),
    };
    // Counting from f1, offset 59 is the 60th function key and the last one known, extended(140);
    // offset 60 is already unknown. KEY_F(60) and KEY_F(61) meet the same limit by way of curses.
    const KeyTexts expected = {up, extended(83), f(1), extended(140), unknown_key, unknown_key, unknown_key,
                               extended(140), unknown_key};
    EXPECT_EQ(decode_keys(input), expected);
}

TEST(KeyDecoder, KnowsWhenInputStopsInsideASequence) {
    struct Cut {
        const char32_t* input;
        bool inside;
    };
    // A sequence is open from Esc [ until its final character, so [1;5 is still inside while the x
    // in [2x closes it. A lone Esc and Esc O count as finished, matching the decoder, which reads
    // them as Esc and Alt+O. Text after a paste start mark is not inside either, because the mark
    // itself is complete.
    const Cut cuts[] = {
        {U"abc", false},          {U"\x1b", false},       {U"\x1b[", true},       {U"\x1b[20", true},
        {U"x\x1b[201", true},    {U"\x1b[1;5", true},    {U"\x1b[201~", false},  {U"\x1b[2x", false},
        {U"\x1bO", false},       {U"\x1b[A\x1b", false}, {U"\x1b[200~ab", false},
    };
    // Cases are named by index, as their inputs hold control characters that would garble a
    // failure message.
    for (std::size_t i = 0; i < std::size(cuts); ++i)
        EXPECT_EQ(ends_inside_sequence(chars(cuts[i].input)), cuts[i].inside) << "case " << i;
    EXPECT_FALSE(ends_inside_sequence(std::vector<TerminalInput>{}));
    // A key code cannot continue a sequence of characters, so the Esc [ before it no longer waits
    // for more.
    EXPECT_FALSE(ends_inside_sequence(std::vector<TerminalInput>{{false, 27}, {false, '['}, code(KEY_UP)}));
}

}  // namespace
}  // namespace kelu
