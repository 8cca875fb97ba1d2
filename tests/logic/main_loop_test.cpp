/*
 * Drives the program's main loop with scripted keys and checks the screen, the exit status and the
 * device's clock. A run ends either with an exit status or, when the script has no more keys,
 * while the program is still waiting; the tests tell the two apart. Most screens are compared with
 * one drawn by draw_frame on a fresh console, so a change to the start frame carries over to these
 * tests. The last group runs whole commands and checks that the main screen comes back, apart from
 * the cells that show the colours the command left.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "console/console.h"
#include "console/model/keys/key_decoder.h"
#include "console/model/keys/keys.h"
#include "frame/frame.h"
#include "main_screen/main_loop.h"
#include "support/processes/run_until_script_ends.h"
#include "support/screen/console_view.h"
#include "support/screen/reading_fixture.h"
#include "support/screen/screen_log_device.h"
#include "support/screen/screen_probe.h"
#include "support/screen/scripted_device.h"

namespace kelu {
namespace {

using test::cells_coloured;
using test::colours_at;
using test::row_text;
using test::row_trimmed;


struct MainLoopTest : ::testing::Test {
    test::ScreenLogDevice device;
    Console console{device};
    const Screen& screen = screen_of(console);

    // The exit status, or none when the program was still waiting at the end of the script.
    std::optional<int> run() { return test::run_until_script_ends(console); }

    // The screen start_frame gives on a fresh console.
    static Screen fresh_main_screen() {
        // A separate device and console keep this drawing away from the one under test. The screen
        // is returned by value, as both are gone when the function ends.
        ScriptedDevice other;
        Console fresh(other);
        draw_frame(fresh, Frame::start_frame);
        return screen_of(fresh);
    }

    // Cells come first, then the cursor and current colours. The first wrong cell ends the helper,
    // so the later checks are not reached, but the calling test goes on.
    void expect_screen(const Screen& expected) {
        for (int row = 1; row <= Screen::rows; ++row)
            for (int column = 1; column <= Screen::columns; ++column)
                ASSERT_EQ(screen.cell(row, column), expected.cell(row, column)) << row << "," << column;
        EXPECT_EQ(screen.row(), expected.row());
        EXPECT_EQ(screen.column(), expected.column());
        EXPECT_EQ(screen.foreground(), expected.foreground());
        EXPECT_EQ(screen.background(), expected.background());
    }
};

TEST_F(MainLoopTest, StartsWithTheMainScreenAndWaits) {
    EXPECT_EQ(run(), std::nullopt);
    expect_screen(fresh_main_screen());
    EXPECT_EQ(screen.foreground(), 4);
    EXPECT_EQ(screen.background(), 7);
    EXPECT_EQ(row_text(screen, 2, 35, 46), " Sem Título ");
    ASSERT_FALSE(device.shown.empty());
}

TEST_F(MainLoopTest, OtherKeysAreDroppedWithoutASign) {
    // "I" and "i" belong here although the menu bar shows Imprimir: the start frame does not mark
    // that letter, and the loop ignores it.
    for (const Text& key : {Text("I"), Text("i"), Text("x"), Text(" "), keys::enter, keys::esc, keys::up,
                            keys::left, keys::f(1), keys::f(12), keys::alt('a'), keys::page_down})
        device.press(key);
    EXPECT_EQ(run(), std::nullopt);
    // Shows that the loop took every key, and did not just stop at the first one it does not know.
    EXPECT_TRUE(device.script_empty());
    expect_screen(fresh_main_screen());
    EXPECT_TRUE(device.bells().empty());
}

// Alt with a command key gives no character, as the terminal sends it (Esc and the key).
TEST_F(MainLoopTest, AltWithACommandKeyIsDropped) {
    // U"\x1b" U"A" is split because a hex escape takes in every hex digit that follows, so "\x1bA"
    // would be a single character. The other letters and signs are not hex digits.
    for (const char32_t* typed : {U"\x1b/", U"\x1b?", U"\x1bn", U"\x1b" U"A", U"\x1br"}) {
        std::vector<TerminalInput> input;
        for (const char32_t* c = typed; *c != 0; ++c) input.push_back({false, *c});
        // The whole input is decoded at once, so that Esc is seen together with the key behind it.
        for (const Text& key : decode_keys(input)) device.press(key);
    }
    EXPECT_EQ(run(), std::nullopt);
    EXPECT_TRUE(device.script_empty());
    expect_screen(fresh_main_screen());
}

TEST_F(MainLoopTest, LeavingShowsTheFarewellForThreeSeconds) {
    for (const char* key : {"R", "r"}) {
        // Each key gets its own device, so the clock and the list of shown screens start afresh.
        test::ScreenLogDevice leaving;
        Console leaving_console(leaving);
        leaving.type(key);
        EXPECT_EQ(run_kelu(leaving_console), 0);

        // The screen shown during the pause, before the final clear.
        ASSERT_GE(leaving.shown.size(), 2u);
        // The last entry is the cleared screen, so the farewell is the one before it.
        const Screen& farewell = leaving.shown[leaving.shown.size() - 2];
        EXPECT_EQ(row_trimmed(farewell, 15), "   Tchau! Muito obrigado por me utilizar!");
        EXPECT_TRUE(cells_coloured(farewell, 15, 4, 41, 14, 1));
        // The letter is highlighted for "R" as well as "r", and the bar keeps its small letter.
        EXPECT_EQ(farewell.cell(1, 54).ch, 'r');
        EXPECT_EQ(colours_at(farewell, 1, 54), "4 on 2");

        // The pause lasts 55 ticks of the PC timer.
        EXPECT_GE(leaving.now(), Millis(3000));
        // The PC timer ticks about 18.2 times a second, so 55 ticks take about 3.02 seconds,
        // between the two limits.
        EXPECT_LE(leaving.now(), Millis(3100));

        // Then the screen is left cleared in 14 on 1, the cursor at its top left.
        const Screen& last = screen_of(leaving_console);
        for (int row = 1; row <= Screen::rows; ++row) ASSERT_TRUE(cells_coloured(last, row, 1, 80, 14, 1)) << row;
        EXPECT_EQ(row_trimmed(last, 15), "");
        EXPECT_EQ(last.row(), 1);
        EXPECT_EQ(last.column(), 1);
    }
}

TEST_F(MainLoopTest, AKeyEndsTheFarewellSooner) {
    device.type("r");
    device.key_at(Millis(1000), "x");
    EXPECT_EQ(run(), 0);
    // The clock stops exactly at the key's time, well before the full pause would end.
    EXPECT_EQ(device.now(), Millis(1000));
    EXPECT_TRUE(cells_coloured(screen, 15, 1, 80, 14, 1));
}

TEST_F(MainLoopTest, TypedAheadKeysAreTakenOneByOne) {
    // "x" and "I" are dropped and "r" leaves the program; "N" is still waiting then and must be
    // used up without starting a new document.
    device.type_ahead("xIrN");
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(device.script_empty());
    EXPECT_TRUE(cells_coloured(screen, 1, 1, 80, 14, 1));
}

TEST_F(MainLoopTest, BreakOnTheMainScreenEndsWithTheBreakReport) {
    device.press("x");
    device.request_break();
    device.type_ahead("ab");             // typed before the report: dropped
    device.key_at(Millis(100), "c");    // typed during the short delay: dropped
    device.press("k");                  // the key that ends the report
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(device.script_empty());
    // The start frame leaves the cursor at row 1, column 1, so the report covers the first seven
    // columns of the menu bar and the rest stays. Its two line ends then bring the cursor to row
    // 3.
    EXPECT_EQ(row_text(screen, 1, 1, 7), "*Break*");
    EXPECT_EQ(row_text(screen, 1, 8, 75), row_text(fresh_main_screen(), 1, 8, 75));
    // Cut to the 31 characters of the message, because the frame's title still stands further
    // right in the same row.
    EXPECT_EQ(row_trimmed(screen, 2).substr(0, 31), "Hit any key to return to system");
    EXPECT_EQ(device.plain(), "*Break*\r\nHit any key to return to system\r\n");
    EXPECT_EQ(screen.row(), 3);
    EXPECT_EQ(screen.column(), 1);
}

TEST_F(MainLoopTest, HangUpEndsLikeABreakWithoutWaiting) {
    device.request_hangup();
    EXPECT_EQ(run(), 1);
    // No prompt for a key and no line end follow, unlike after a break, though the exit status is
    // also 1.
    EXPECT_EQ(device.plain(), "*Break*");
}

// Back on the main screen after each kind of command, in the folder of a fake C and D
// and a file printer: the same screen as at program start, but for the cells the
// frame leaves, which keep the colours of the clear.
struct AfterCommand {
    const char* name;
    const char* keys;
    // The colours current when the main screen is cleared again, seen only where the frame does
    // not draw.
    int foreground;
    int background;
};

class BackOnTheMainScreen : public test::ReadingTest, public ::testing::WithParamInterface<AfterCommand> {};

TEST_P(BackOnTheMainScreen, LooksAsAtTheStart) {
    test::write_recording_command("C");
    test::write_recording_command("D");
    test::write_bytes("doc.dir", test::quoted_lines({"one", "two"}));
    test::write_bytes("list.bat", "echo listed\n");
    device.type(GetParam().keys);
    // ScriptEnded means that the program asked for a key beyond the script; the screen checks
    // below show that it did so on the main screen and not inside the command.
    EXPECT_THROW(main_screen(console, state), ScriptEnded);
    EXPECT_TRUE(device.script_empty());

    const Screen& screen = screen_of(console);
    Screen expected = MainLoopTest::fresh_main_screen();
    for (int row = 1; row <= 23; ++row)
        for (int column = 1; column <= (row == 1 ? 79 : 80); ++column)
            ASSERT_EQ(screen.cell(row, column), expected.cell(row, column)) << row << "," << column;
    // The casts are needed because braces do not allow an int variable to narrow to a byte.
    Cell left{' ', static_cast<std::uint8_t>(GetParam().foreground), static_cast<std::uint8_t>(GetParam().background),
              false};
    EXPECT_EQ(screen.cell(1, 80), left);
    for (int row : {24, 25})
        for (int column = 1; column <= 80; ++column) ASSERT_EQ(screen.cell(row, column), left) << row << "," << column;
    EXPECT_EQ(screen.row(), 1);
    EXPECT_EQ(screen.column(), 1);
    EXPECT_EQ(screen.window_top(), 1);
    EXPECT_EQ(state.line_count, 0);
}

// The first letter of each key string is the command on the main screen, and \r is Enter. In
// "Adir\r1x3", A asks for a name, "dir" opens the listing menu, 1 lists, x ends the pause and 3
// returns, leaving 15 on 0. The function at the end names each case; gtest wants such names unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Commands, BackOnTheMainScreen,
    ::testing::Values(AfterCommand{"NewDocument", "Nnovo\rlinha\r*PH*\rpw\rpw\rx", 15, 1},
                      AfterCommand{"ViewAndReturn", "Adoc\rpw\rR", 15, 0},
                      AfterCommand{"ViewAndPrint", "Adoc\rpw\rIA\r", 4, 2},
                      AfterCommand{"ViewAndCancelThePrint", "Adoc\rpw\rIB", 15, 0},
                      AfterCommand{"Listing", "Adir\r1x3", 15, 0}),
    [](const ::testing::TestParamInfo<AfterCommand>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelu
