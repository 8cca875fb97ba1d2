#include <gtest/gtest.h>

#include "console/console.h"
#include "main_screen/main_loop.h"
#include "support/ciphers/fake_cipher.h"
#include "support/files/temp_folder.h"
#include "support/processes/run_until_script_ends.h"
#include "support/screen/console_view.h"
#include "support/screen/screen_probe.h"
#include "support/screen/scripted_device.h"
#include "support/screen/test_settings.h"

namespace kelu {
namespace {

using test::row_text;
using test::row_trimmed;

// 84 characters: the report line runs over onto a second row.
const std::string illegal_line = "Illegal function call in line No line number in module TALUNE   at address 0031:0007";

std::string two_rows(const Screen& screen, int row) { return row_text(screen, row) + row_trimmed(screen, row + 1); }

struct ReportTest : ::testing::Test {
    ScriptedDevice device;
    Console console{device};
    const Screen& screen = screen_of(console);

    // A failing set_colors at a known step, reported.
    int fail_and_report() {
        console.step({0x0031, 7});
        try {
            console.set_colors(32, 0);
        } catch (const KeluError& error) {
            return console.fatal_report(error);
        }
        ADD_FAILURE() << "set_colors(32, 0) did not fail";
        return 0;
    }
};

TEST_F(ReportTest, ReportLineThenThePromptAfterAKey) {
    console.move_cursor(5, 10);
    console.write_text("before");
    device.type_ahead("abc");  // already waiting: dropped
    device.press("k");
    EXPECT_EQ(fail_and_report(), 1);
    EXPECT_TRUE(device.script_empty());
    EXPECT_EQ(row_trimmed(screen, 5), "         before");
    EXPECT_EQ(two_rows(screen, 6), illegal_line);
    EXPECT_EQ(row_trimmed(screen, 8), "");
    EXPECT_EQ(row_trimmed(screen, 9), "Hit any key to return to system");
    EXPECT_EQ(screen.row(), 10);
    EXPECT_EQ(screen.column(), 1);
    EXPECT_EQ(device.plain(), "\r\n" + illegal_line + "\r\n\r\nHit any key to return to system\r\n");
}

TEST_F(ReportTest, RedirectedConsoleGetsTheReportWithoutPromptOrWait) {
    device.set_interactive(false);
    EXPECT_EQ(fail_and_report(), 1);  // a wait would end the script here
    EXPECT_EQ(device.plain(), "\r\n" + illegal_line + "\r\n");
    EXPECT_EQ(two_rows(screen, 2), illegal_line);
    EXPECT_EQ(row_trimmed(screen, 4), "");
    EXPECT_EQ(screen.row(), 4);
}

TEST_F(ReportTest, AModifierAloneDoesNotEndTheWait) {
    device.modifier_in_pause();
    device.press("k");
    EXPECT_EQ(fail_and_report(), 1);
    EXPECT_TRUE(device.script_empty());
}

TEST_F(ReportTest, ABreakAtThePromptEndsTheWait) {
    device.request_break();
    EXPECT_EQ(fail_and_report(), 1);
    EXPECT_TRUE(device.script_empty());
}

// The report is terminal output: at the bottom it scrolls all 25 rows, the rows above
// a text window and the row below it too.
TEST_F(ReportTest, AtTheBottomTheReportScrollsTheWholeScreen) {
    console.reset_text_window();
    for (int row = 1; row <= 25; ++row) {
        console.move_cursor(row, 1);
        console.write_text(Text(1, static_cast<char>('A' + row - 1)));
    }
    console.set_text_window(4, 24);
    console.move_cursor(24, 5);
    device.set_interactive(false);
    EXPECT_EQ(fail_and_report(), 1);
    EXPECT_EQ(row_text(screen, 1, 1, 1), "C");
    EXPECT_EQ(row_text(screen, 22, 1, 1), "X");
    EXPECT_EQ(two_rows(screen, 23), illegal_line);
    EXPECT_EQ(row_trimmed(screen, 25), "");
    EXPECT_EQ(screen.row(), 25);
    EXPECT_EQ(screen.column(), 1);
}

// Ctrl+C is the terminal's Ctrl+Break: pressed again at the prompt of the break
// ending, it is the key that ends the wait.
TEST_F(ReportTest, AnotherBreakEndsTheWaitOfTheBreakEnding) {
    device.request_break();
    device.request_break();
    try {
        console.step({1, 1});
        console.wait_for_key();
        ADD_FAILURE() << "no break";
    } catch (const KeluError& error) {
        EXPECT_EQ(console.fatal_report(error), 1);
    }
    EXPECT_TRUE(device.script_empty());
    EXPECT_EQ(device.plain(), "*Break*\r\nHit any key to return to system\r\n");
}

// The lines typed before the run ended are in the document's sealed journal, the last
// one whole; nothing lies under the document's name.
TEST_F(ReportTest, ADocumentBeingWrittenKeepsItsLines) {
    test::TempFolder folder;
    test::write_recording_command("C");
    device.set_interactive(false);
    device.type("N");
    device.type("doc\r");
    device.type("um\r");
    device.type(Text(600, 'x') + "\r");
    device.type("tr");
    device.request_break();
    EXPECT_EQ(run_kelu(console), 1);
    EXPECT_EQ(device.plain(), "*Break*");
    EXPECT_FALSE(folder.exists("doc.dir"));
    ASSERT_TRUE(folder.exists(".doc.dir.journal"));
    EXPECT_EQ(folder.read(".doc.dir.journal").find(Text(20, 'x')), std::string::npos);

    // The next new document of that name takes them up.
    ScriptedDevice again;
    Console next(again, test::test_settings());
    again.type("N");
    again.type("doc\r");
    again.type("*PH*\r");
    again.type("pw\r");
    again.type("pw\r");
    test::run_until_script_ends(next);
    EXPECT_EQ(folder.read("doc.dir"), "\"um\"\r\n\"" + Text(255, 'x') + "\"\r\n");  // what the fake C gave back
    EXPECT_FALSE(folder.exists(".doc.dir.journal"));
}

// The place names the step that failed, the same in every run: a name with a dot
// fails at the open of the new document's step 7, a document that is not there at the
// unseal of the open command's step 6.
TEST(ReportPlace, EachFailureIsReportedAtItsStep) {
    struct Case {
        const char* keys;
        std::string line;
    };
    const Case cases[] = {
        {"Nnome.txt\r", "Bad file name in line No line number in module TALUNE   at address 0020:0007"},
        {"Afalta\rsenha\r", "File not found in line No line number in module TALUNE   at address 0030:0006"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        test::TempFolder folder;
        ScriptedDevice device;
        device.set_interactive(false);
        device.type(c.keys);
        Console console(device);
        EXPECT_EQ(run_kelu(console), 1);
        EXPECT_EQ(device.plain(), "\r\n" + c.line + "\r\n");
    }
}

TEST_F(ReportTest, ReportLineOfOtherErrors) {
    console.step({0x0030, 0x000C});
    KeluError missing(ErrorCode::file_not_found);
    device.set_interactive(false);
    console.fatal_report(missing);
    EXPECT_EQ(device.plain(),
              "\r\nFile not found in line No line number in module TALUNE   at address 0030:000C\r\n");
}

}  // namespace
}  // namespace kelu
