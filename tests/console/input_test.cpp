/*
 * Feeds scripted key presses to a console and checks the text it gives back, what the screen
 * shows, where the cursor ends and how often it beeped. The keys have to be queued on the device
 * before read_line or read_item is called, since the call takes them from there until Enter. A
 * script that runs out before Enter ends the call with ScriptEnded, which is how a half-typed
 * field is inspected. Breaks and answers too big for the text store come back as KeluError.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "console/console.h"
#include "console/model/answer_item.h"
#include "console/model/keys/key_decoder.h"
#include "console/model/keys/keys.h"
#include "support/screen/console_view.h"
#include "support/screen/screen_probe.h"
#include "support/screen/scripted_device.h"

namespace kelu {
namespace {

using test::cells_coloured;
using test::row_text;
using test::row_trimmed;

// The order of the members matters: the console is built on the device and the screen reference is
// taken from the console, so each must be declared after the one it uses.
struct InputTest : ::testing::Test {
    ScriptedDevice device;
    Console console{device};
    const Screen& screen = screen_of(console);

    void press(const std::vector<Text>& keys) {
        for (const Text& key : keys) device.press(key);
    }

    // Types the keys into read_line and stops at the wait after them, to look at the
    // field while the answer is still being typed.
    void type_unfinished(const Text& prompt, const std::vector<Text>& keys, bool hidden = false) {
        // The keys must not include Enter. Without it read_line uses them all up, asks for another
        // and gets ScriptEnded, and the screen keeps the field as the last key left it.
        press(keys);
        EXPECT_THROW(console.read_line(prompt, hidden), ScriptEnded);
    }

    void expect_cursor(int row, int column) {
        EXPECT_EQ(screen.row(), row);
        EXPECT_EQ(screen.visible_column(), column);
    }
};

// An answer has a value only when it is exactly one item. No value means a comma outside quotes or
// text behind a closing quote, and it is what makes read_item ask again.
TEST(AnswerItem, TakesOneItem) {
    struct Case {
        const char* answer;
        std::optional<Text> item;
    };
    // Leading blanks, tabs and line feeds go in front of an item. Quotes protect commas and blanks
    // inside them, and a missing closing quote lets the item run to the end. A quote that is not
    // at the start is an ordinary character, so ab"c stays whole.
    const Case cases[] = {
        {"   abc   ", "abc"},
        {"\"a, b\"", "a, b"},
        {"", ""},
        {"    ", ""},
        {"\"  padded  \"  ", "  padded  "},
        {"\"unclosed, still", "unclosed, still"},
        {"ab\"c", "ab\"c"},
        {" \t\nabc", "abc"},
        {"abc\t", "abc\t"},  // only blanks are trimmed at the end of an unquoted item
        {"a,b", std::nullopt},
        {"a,", std::nullopt},
        {"\"ab\"c", std::nullopt},
        {"\"ab\",", std::nullopt},
    };
    // The brackets make leading and trailing blanks visible when a case fails.
    for (const Case& c : cases) EXPECT_EQ(answer_item(c.answer), c.item) << '[' << c.answer << ']';
}

TEST_F(InputTest, ReadItemWritesPromptAndGivesTheItem) {
    console.move_cursor(5, 1);
    device.type("  abc  \r");
    EXPECT_EQ(console.read_item("Nome: ", false), "abc");
    // One of the three blanks belongs to the prompt and two were typed: the echo keeps what the
    // item loses.
    EXPECT_EQ(row_trimmed(screen, 5), "Nome:   abc");
    expect_cursor(6, 1);
}

TEST_F(InputTest, ReadItemAddsTheQuestionMark) {
    console.move_cursor(5, 1);
    device.type("\r");
    EXPECT_EQ(console.read_item("Pressione ENTER para continuar ...", true), "");
    // The prompt has 34 characters, and the true argument adds "? ", which makes 36.
    EXPECT_EQ(row_text(screen, 5, 1, 36), "Pressione ENTER para continuar ...? ");
    expect_cursor(6, 1);
}

TEST_F(InputTest, PromptIsWrittenWhereTheCursorStandsWithoutTheFitRule) {
    console.move_cursor(5, 75);
    device.type("ok\r");
    EXPECT_EQ(console.read_item("Aperte ENTER", true), "ok");
    // Columns 75 to 80 hold just the six letters of "Aperte"; the rest of the prompt carries on at
    // column 1 of the next row, and the answer follows it there.
    EXPECT_EQ(row_text(screen, 5, 75, 80), "Aperte");
    EXPECT_EQ(row_trimmed(screen, 6), " ENTER? ok");
    expect_cursor(7, 1);
}

TEST_F(InputTest, RefusedAnswerIsAskedForAgain) {
    console.move_cursor(5, 1);
    // The first answer is refused for its comma, the second for the y behind the closing quote.
    // Each refusal takes three rows (echo, empty row, message), so the accepted answer stands on
    // row 5 + 3 + 3 = 11 and the cursor ends on row 12.
    device.type("a,b\r\"x\"y\rok\r");
    EXPECT_EQ(console.read_item("Nome: ", false), "ok");
    const char* rows[] = {"Nome: a,b", "", "Redo from start", "Nome: \"x\"y", "", "Redo from start", "Nome: ok"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(row_trimmed(screen, 5 + i), rows[i]) << 5 + i;
    expect_cursor(12, 1);
}

TEST_F(InputTest, ReadLineGivesTheAnswerAsTyped) {
    console.set_colors(15, 1);
    console.move_cursor(4, 1);
    // read_item would refuse this answer for its commas. read_line neither splits nor trims, so
    // all 13 characters come back, and their cells carry the colours set beforehand.
    device.type("  a, \"b\" ,c  \r");
    EXPECT_EQ(console.read_line("", false), "  a, \"b\" ,c  ");
    EXPECT_EQ(row_text(screen, 4, 1, 13), "  a, \"b\" ,c  ");
    EXPECT_TRUE(cells_coloured(screen, 4, 1, 13, 15, 1));
    expect_cursor(5, 1);
}

TEST_F(InputTest, KeysEditTheAnswer) {
    using namespace keys;
    struct Case {
        std::vector<Text> keys;
        Text answer;
        std::size_t bells;
    };
    // Typing overwrites unless Ins has turned insert on. With a, b, c, Left, Left, Backspace the
    // cursor stands on b, so a is removed and "bc" remains. Right at the end of the answer appends
    // a blank. Esc empties the field and turns insert off too, hence "zy" and not "zxy". In the
    // case with 7 beeps each key between a and b beeps once, while the function keys in the case
    // before it are ignored silently.
    const std::vector<Case> cases = {
        {{"a", "b", "c", backspace}, "ab", 0},
        {{"a", "b", "c", left, left, backspace}, "bc", 0},
        {{"a", "b", "c", home, del}, "bc", 0},
        {{"a", "b", "c", end, del}, "abc", 0},
        {{backspace, del, left}, "", 0},
        {{"a", "b", "c", esc, "d"}, "d", 0},
        {{"a", "b", right, right}, "ab  ", 0},
        {{"a", "b", "c", home, "X"}, "Xbc", 0},
        {{"a", "b", "c", home, ins, "X", "Y"}, "XYabc", 0},
        {{"a", "b", "c", home, ins, ins, "X"}, "Xbc", 0},
        {{"a", "b", "c", home, ins, right, "X"}, "aXc", 0},      // a move turns insert off
        {{"a", "b", "c", home, ins, esc, "x", "y", home, "z"}, "zy", 0},
        {{"a", "b", "c", left, ins, backspace, "X"}, "aXc", 0},  // Backspace leaves it on
        {{"a", f(1), f(10), f(12), "b"}, "ab", 0},
        {{"a", up, down, page_up, tab, "\x01", "\x7f", alt('x'), "b"}, "ab", 7},
        {{"\xe9", "\xff", " "}, "\xe9\xff ", 0},
    };
    // A new device and console for each case let the beeps count from zero and keep one case's
    // screen away from the next.
    for (const Case& c : cases) {
        ScriptedDevice typing;
        Console typing_console(typing);
        for (const Text& key : c.keys) typing.press(key);
        typing.press(enter);
        EXPECT_EQ(typing_console.read_line("", false), c.answer) << c.answer;
        EXPECT_EQ(typing.bells().size(), c.bells) << c.answer;
    }
}

// Characters as the terminal gives them: those code page 437 lacks are typed as their
// nearest form, shown as stored; one with no form at all only beeps.
TEST_F(InputTest, TypedCharactersTakeTheirNearestForm) {
    std::u32string typed = U"Não há ÁGUA — “pão”… \U0001F600!";
    std::vector<TerminalInput> input;
    for (char32_t c : typed) input.push_back({false, c});
    // One character can become several keys: the ellipsis arrives as three dots. The emoji becomes
    // a single key without a form, which accounts for the one beep and leaves the blank before it
    // next to the "!".
    for (const Text& key : decode_keys(input)) device.press(key);
    device.press(keys::enter);
    console.move_cursor(5, 1);
    Text answer = console.read_line("", false);
    EXPECT_EQ(answer, cp437("Nao há AGUA - «pao»... !"));
    EXPECT_EQ(row_trimmed(screen, 5), "Nao há AGUA - «pao»... !");
    EXPECT_EQ(device.bells().size(), 1u);
}

// The keys of UTF-8 text typed one character at a time, as a terminal gives them.
std::vector<Text> typed_keys(const std::u32string& typed) {
    std::vector<Text> keys;
    for (char32_t c : typed) {
        // Each character is decoded in a call of its own, so the decoder never has a letter and
        // its mark together and the composing is left to the answer field.
        std::vector<TerminalInput> one{{false, c}};
        for (const Text& key : decode_keys(one)) keys.push_back(key);
    }
    return keys;
}

std::vector<Text> operator+(std::vector<Text> first, const std::vector<Text>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// A combining mark that arrives on its own composes with the character before the typing
// cursor; with none there it beeps. In a password (a hidden answer) nothing typed may
// vanish unseen: a character that shows nothing, and a mark that composes with nothing,
// beep there. The empty password stays an answer.
TEST_F(InputTest, AMarkComposesWithTheCharacterBeforeItAndNothingVanishesFromAPassword) {
    struct Case {
        const char* what;
        std::vector<Text> keys;
        bool hidden;
        // Answers are code page 437 bytes: \x82 is é, \x90 is É and \xA0 is á. After "ae" and Left
        // the cursor stands between the two letters, so the acute accent joins the a and gives
        // \xA0 followed by e.
        Text answer;
        std::size_t bells;
    } cases[] = {
        {"e and its mark are é", typed_keys(U"cafe\u0301"), false, "caf\x82", 0},
        {"so are E and its mark", typed_keys(U"E\u0301"), false, "\x90", 0},
        {"a and a tilde: ã, stored as its nearest form", typed_keys(U"pa\u0303o"), false, "pao", 0},
        {"the character left of the typing cursor", typed_keys(U"ae") + std::vector<Text>{keys::left} +
                                                        typed_keys(U"\u0301"), false, "\xA0" "e", 0},
        {"a mark with nothing before it beeps", typed_keys(U"\u0301ab"), false, "ab", 1},
        {"nor after Home", typed_keys(U"ab") + std::vector<Text>{keys::home} + typed_keys(U"\u0301"), false, "ab", 1},
        {"a mark that composes with nothing stays away from a line", typed_keys(U"x\u0301"), false, "x", 0},
        {"a character that shows nothing stays away from a line", typed_keys(U"a\u200Bb"), false, "ab", 0},
        {"a password typed decomposed", typed_keys(U"cafe\u0301"), true, "caf\x82", 0},
        {"is the password typed composed", typed_keys(U"caf\u00e9"), true, "caf\x82", 0},
        {"characters that show nothing beep in a password", typed_keys(U"se\u200Bnha\u00AD\u2060"), true, "senha", 3},
        {"so does a mark that composes with nothing", typed_keys(U"x\u0301"), true, "x", 1},
        {"and one with nothing before it", typed_keys(U"\u0301x"), true, "x", 1},
        {"the empty password", {}, true, "", 0},
    };
    // The row is raised before use, so the 14 cases take rows 2 to 15 and none of them scrolls the
    // window, which would shift the rows checked below.
    int row = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The device is shared by all cases and its beeps add up, so only the difference belongs
        // to this case.
        const std::size_t bells = device.bells().size();
        console.move_cursor(++row, 1);
        press(c.keys + std::vector<Text>{keys::enter});
        EXPECT_EQ(console.read_line("> ", c.hidden), c.answer);
        EXPECT_EQ(device.bells().size() - bells, c.bells);
        // A hidden answer leaves just the prompt, whose trailing blank is trimmed away. A visible
        // one is stored in code page 437 and has to be converted before it is compared with the
        // row.
        EXPECT_EQ(row_trimmed(screen, row), c.hidden ? ">" : "> " + cp437_to_utf8(c.answer));
        if (c.hidden) expect_cursor(row + 1, 1);
    }
}

TEST_F(InputTest, InsertIsOffAtTheStartOfEveryInput) {
    // The first answer is finished with insert still on. Were it carried over, the second would be
    // "Ycd"; overwriting the c gives "Yd".
    press({"a", "b", keys::home, keys::ins, "X", keys::enter, "c", "d", keys::home, "Y", keys::enter});
    EXPECT_EQ(console.read_line("", false), "Xab");
    EXPECT_EQ(console.read_line("", false), "Yd");
}

TEST_F(InputTest, TheTwoHundredFiftySixthCharacterBeeps) {
    console.move_cursor(5, 1);
    device.type(Text(256, 'x') + "\r");
    EXPECT_EQ(console.read_line("", false), Text(255, 'x'));
    EXPECT_EQ(device.bells().size(), 1u);
    // 255 characters fill rows 5 to 7 with 80 each and leave 15 for row 8.
    EXPECT_EQ(row_text(screen, 7), Text(80, 'x'));
    EXPECT_EQ(row_trimmed(screen, 8), Text(15, 'x'));
    expect_cursor(9, 1);

    // Right at the end of a full answer adds nothing either.
    device.type(Text(255, 'y'));
    // Elsewhere Right at the end appends a blank; in a full answer it beeps instead, which raises
    // the count from 1 to 2.
    device.press(keys::right);
    device.type("\r");
    EXPECT_EQ(console.read_line("", false), Text(255, 'y'));
    EXPECT_EQ(device.bells().size(), 2u);
}

TEST_F(InputTest, ScreenCursorFollowsTheTypingCursor) {
    console.move_cursor(5, 1);
    type_unfinished("P: ", {"a", "b", "c", "d", keys::left, keys::left});
    EXPECT_EQ(row_trimmed(screen, 5), "P: abcd");
    // The prompt takes columns 1 to 3 and the letters 4 to 7, so the cursor goes from column 8
    // back to 6.
    expect_cursor(5, 6);
}

TEST_F(InputTest, RemovedCharactersLeaveBlanks) {
    console.set_colors(15, 1);
    console.move_cursor(5, 1);
    console.write_text("P: ");
    console.write_text("......");
    console.move_cursor(5, 4);
    type_unfinished("", {"a", "b", "c", "d", keys::home, keys::del});
    // The four letters cover four of the six dots. Deleting the a moves the others left and blanks
    // column 7, while the dots in columns 8 and 9, which the answer never reached, stay.
    EXPECT_EQ(row_text(screen, 5, 1, 9), "P: bcd ..");
    expect_cursor(5, 4);
}

TEST_F(InputTest, AnswerWrapsOntoTheNextRow) {
    console.move_cursor(5, 75);
    type_unfinished("P: ", {"0", "1", "2", "3", "4", "5", "6"});
    EXPECT_EQ(row_text(screen, 5, 75, 80), "P: 012");
    EXPECT_EQ(row_trimmed(screen, 6), "3456");
    expect_cursor(6, 5);
}

TEST_F(InputTest, EnterOnTheFirstRowOfATwoRowAnswer) {
    console.move_cursor(5, 1);
    device.type(Text(90, 'a'));
    press({keys::home, keys::enter});
    EXPECT_EQ(console.read_line("P: ", false), Text(90, 'a'));
    // The answer covers two rows, 77 characters on row 5 and 13 on row 6. Enter after Home goes to
    // the row below the cursor, not below the answer, so "next" is written over the answer's
    // second row.
    expect_cursor(6, 1);
    console.write_text("next");
    EXPECT_EQ(row_text(screen, 6, 1, 4), "next");
}

TEST_F(InputTest, FieldFollowsTheWindowWhenItScrolls) {
    console.move_cursor(1, 1);
    console.write_text("top row");
    console.move_cursor(24, 70);
    // From column 70 the prompt and the letters a to h fill row 24. The i needs another row, so
    // the window scrolls and the start of the field moves to row 23. Home must go to that moved
    // start.
    for (char ch = 'a'; ch <= 't'; ++ch) device.press(Text(1, ch));
    press({keys::home, "Z", keys::enter});
    EXPECT_EQ(console.read_line("P: ", false), "Zbcdefghijklmnopqrst");
    // The answer's first row moved up with the window, and the "Z" went to its start;
    // row 25 lies outside the window and stays blank.
    EXPECT_EQ(row_text(screen, 23, 70, 80), "P: Zbcdefgh");
    EXPECT_EQ(row_trimmed(screen, 24), "ijklmnopqrst");
    EXPECT_EQ(row_trimmed(screen, 25), "");
    EXPECT_EQ(row_trimmed(screen, 1), "");
    // Enter with the typing cursor on the first row: the line end starts from there.
    expect_cursor(24, 1);
}

TEST_F(InputTest, HiddenAnswerShowsNothing) {
    console.move_cursor(6, 1);
    type_unfinished("Digite a senha: ", {"s", "e", "g", "r", "e", "d", "o", keys::left, keys::backspace}, true);
    EXPECT_EQ(row_trimmed(screen, 6), "Digite a senha:");
    // The prompt is 16 characters long, and the cursor stays right behind it whatever is typed or
    // edited.
    expect_cursor(6, 17);

    console.move_cursor(8, 1);
    device.type("segredo\r");
    EXPECT_EQ(console.read_line("Digite a senha: ", true), "segredo");
    EXPECT_EQ(row_trimmed(screen, 8), "Digite a senha:");
    expect_cursor(9, 1);
    for (int row : {7, 9}) EXPECT_EQ(row_trimmed(screen, row), "") << row;
}

TEST_F(InputTest, CtrlCWhileTypingEndsWithBreak) {
    console.move_cursor(5, 1);
    device.type("ab\x03");
    device.type_ahead("zz");
    // This key is for the wait that fatal_report announces with "Hit any key". The empty script
    // below shows that neither it nor the "zz" typed ahead is left over.
    device.press("k");
    try {
        console.read_line("P: ", false);
        ADD_FAILURE() << "no break";
    } catch (const KeluError& error) {
        EXPECT_TRUE(error.is_break());
        EXPECT_EQ(console.fatal_report(error), 1);
    }
    EXPECT_TRUE(device.script_empty());
    EXPECT_EQ(row_trimmed(screen, 5), "P: ab*Break*");
    EXPECT_EQ(row_trimmed(screen, 6), "Hit any key to return to system");
}

TEST_F(InputTest, CtrlBreakWhileTypingEndsWithBreak) {
    device.type("ab");
    // Here the break comes as a request on the device and not as the character \x03, yet it must
    // raise the same kind of error.
    device.request_break();
    try {
        console.read_item("P: ", false);
        ADD_FAILURE() << "no break";
    } catch (const KeluError& error) {
        EXPECT_TRUE(error.is_break());
    }
}

TEST_F(InputTest, AnswerMustFitTheTextStore) {
    Settings settings;
    // The 13 characters typed below already fail with this setting, so the number is not the
    // longest answer allowed.
    settings.string_space = "16";
    for (bool hidden : {false, true}) {
        ScriptedDevice small_device;
        Console small(small_device, settings);
        small_device.type("abcdefghijklm\r");
        try {
            small.read_line("", hidden);
            ADD_FAILURE() << "the answer fitted";
        } catch (const KeluError& error) {
            EXPECT_EQ(error.number(), 14);
        }
    }
}

}  // namespace
}  // namespace kelu
