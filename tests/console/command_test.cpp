/*
 * Runs shell commands through the console and checks what they leave on its screen model. The
 * scripted device supplies the keys, some meant for the running command and some for the program
 * afterwards. A command starts on the cells, cursor and colours the console already holds, and its
 * output and final cursor come back into the same model, which the tests read through the
 * fixture's screen reference. The later tests cover the length limit, how a command name is found
 * in the current folder, and which interpreter runs the text.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "console/console.h"
#include "console/model/keys/keys.h"
#include "support/files/temp_folder.h"
#include "support/screen/console_view.h"
#include "support/screen/expect_error.h"
#include "support/screen/screen_probe.h"
#include "support/screen/scripted_device.h"
#include "support/screen/test_settings.h"

namespace kelu {
namespace {

using test::error_of;

namespace fs = std::filesystem;
using test::cells_coloured;
using test::colours_at;
using test::row_trimmed;

// Each test runs in a fresh current folder of its own.
class Command : public ::testing::Test {
protected:
    // Writes an executable shell script into the current folder, so that a test can run it by its
    // bare name.
    void script(const std::string& name, const std::string& body) { folder.write(name, "#!/bin/sh\n" + body + "\n", 0755); }

    // The members are built in this order and destroyed in reverse: the folder must exist before
    // its path is read, the device before the console that uses it, and the console before the
    // reference into its screen.
    test::TempFolder folder;
    const fs::path folder_{folder.path()};
    ScriptedDevice device;
    Console console{device, test::test_settings()};
    const Screen& screen = screen_of(console);
};

// The number error_of gives when run_command refuses a text that is too long or an interpreter
// that is missing; 0 stands for no error.
constexpr int illegal_function_call = 5;

// Row 3 first holds ABCDEFGH in 15 on 4. From column 5, "ab" replaces E and F, the tab goes from
// column 7 to the stop at 9 and leaves G and H, and "c" lands on the blank there.
TEST_F(Command, OutputLandsFromTheCursorInItsColoursOverTheSeededScreen) {
    console.set_colors(15, 4);
    console.move_cursor(3, 1);
    console.write_text("ABCDEFGH");
    console.set_colors(2, 0);
    console.move_cursor(10, 1);
    console.write_text("keep");
    console.set_colors(14, 1);
    console.move_cursor(3, 5);

    // The raw string hands the backslashes on untouched, so the shell's printf makes the control
    // characters. The reset sequence before the last return must bring back 14 on 1, the colours
    // at the start, and not grey on black.
    console.run_command(R"(printf 'ab\tc\r\n\033[31mred\033[0m\rX')");

    EXPECT_EQ(row_trimmed(screen, 3), "ABCDabGHc");
    EXPECT_TRUE(cells_coloured(screen, 3, 1, 4, 15, 4)) << colours_at(screen, 3, 1);
    EXPECT_TRUE(cells_coloured(screen, 3, 5, 6, 14, 1)) << colours_at(screen, 3, 5);
    // The tab moves over cells without writing them.
    EXPECT_TRUE(cells_coloured(screen, 3, 7, 8, 15, 4)) << colours_at(screen, 3, 7);
    EXPECT_TRUE(cells_coloured(screen, 3, 9, 9, 14, 1)) << colours_at(screen, 3, 9);
    // The cells right of the "c" were never written, so they keep 7 on 0 although the console's
    // colours changed three times.
    EXPECT_TRUE(cells_coloured(screen, 3, 10, 80, 7, 0)) << colours_at(screen, 3, 10);
    EXPECT_EQ(row_trimmed(screen, 4), "Xed");
    EXPECT_TRUE(cells_coloured(screen, 4, 1, 1, 14, 1)) << colours_at(screen, 4, 1);
    // Terminal red is number 1 but PC red is 4; only the foreground was asked for, so the
    // background stays 1.
    EXPECT_TRUE(cells_coloured(screen, 4, 2, 3, 4, 1)) << colours_at(screen, 4, 2);
    EXPECT_EQ(row_trimmed(screen, 10), "keep");
    EXPECT_TRUE(cells_coloured(screen, 10, 1, 4, 2, 0));
    EXPECT_EQ(screen.row(), 4);
    EXPECT_EQ(screen.column(), 2);
    EXPECT_EQ(screen.foreground(), 14);
    EXPECT_EQ(screen.background(), 1);
    EXPECT_FALSE(device.in_command_mode());
    EXPECT_GT(device.presents(), 0);
}

// Terminal and PC numbers swap red with blue, so 94 gives 9 and 33 gives 6. The last three
// sequences begin with 0 to drop the bold or reverse set before them.
TEST_F(Command, BrightBoldAndReverseColoursMapToThePcColours) {
    console.set_colors(7, 0);
    console.move_cursor(1, 1);
    console.run_command(R"(printf '\033[94mA\033[1;32mB\033[0;7;33mC\033[0;38;2;250;250;80mD\033[0;48;5;196mE')");
    EXPECT_EQ(row_trimmed(screen, 1), "ABCDE");
    EXPECT_EQ(colours_at(screen, 1, 1), "9 on 0");  // bright blue
    EXPECT_EQ(colours_at(screen, 1, 2), "10 on 0");  // bold green shows bright
    EXPECT_EQ(colours_at(screen, 1, 3), "0 on 6");  // brown, reversed
    EXPECT_EQ(colours_at(screen, 1, 4), "14 on 0");  // RGB yellow, nearest
    EXPECT_EQ(colours_at(screen, 1, 5), "7 on 4");  // 256-colour red, background mod 8
}

// The cursor must return exactly, including the state after column 80 is filled, where the next
// character has yet to wrap. Without that state the following write would start in the wrong
// place.
TEST_F(Command, CursorWhereTheCommandLeftIt) {
    struct Case {
        const char* name;
        int start_row, start_column;
        Text before;  // written at the start position first
        const char* command;
        int row, column;
    };
    const Case cases[] = {
        // Row 25 is below the window of rows 1 to 24: a line end scrolls the window.
        {"below the window", 24, 1, "", R"(printf 'x\n')", 24, 1},
        {"full row", 5, 1, "", "printf '%080d' 0", 5, Screen::full_row},
        {"after a full row", 6, 1, Text(80, '-'), "printf 'y'", 7, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one console, so each starts from a blank screen; otherwise the scroll of
        // the first would show in the next.
        console.clear_screen();
        console.move_cursor(c.start_row, c.start_column);
        console.write_text(c.before);
        console.run_command(c.command);
        EXPECT_EQ(screen.row(), c.row);
        EXPECT_EQ(screen.column(), c.column);
    }
    // The last case: the pending wrap of the full row was seeded, so "y" starts the next row.
    EXPECT_EQ(row_trimmed(screen, 6), Text(80, '-'));
    EXPECT_EQ(row_trimmed(screen, 7), "y");
}

// The "x" is printed on row 24 and its line end moves the window up by one, which leaves it on row
// 23 and row 24 blank.
TEST_F(Command, BelowTheWindowTheWindowScrolls) {
    console.move_cursor(24, 1);
    console.run_command(R"(printf 'x\n')");
    EXPECT_EQ(row_trimmed(screen, 23), "x");
    EXPECT_EQ(row_trimmed(screen, 24), "");
}

TEST_F(Command, KeysTypedMeanwhileReachTheCommand) {
    // The two queues are kept apart: the command's read takes "abc" and the return, while "q" must
    // survive the command and reach the program at its next wait.
    device.type_in_command("abc\r");
    device.type("q");  // typed for the program, after the command
    console.run_command(R"(read -r x; echo "[$x]")");
    EXPECT_EQ(row_trimmed(screen, 1), "abc");  // the terminal's echo
    EXPECT_EQ(row_trimmed(screen, 2), "[abc]");
    EXPECT_EQ(screen.row(), 3);
    console.wait_for_key();
    EXPECT_EQ(console.poll_key(), "q");
}

// The expected bytes add up to 16: up 3, F5 5, é 2 in UTF-8, escape 1, tab 1, and 2 for each Alt
// key. A byte sent for the formless character or a paste mark would push the later ones out of
// place.
TEST_F(Command, ExtendedKeysAndCharactersReachTheCommandAsATerminalSendsThem) {
    device.press_in_command(keys::up);
    device.press_in_command(keys::f(5));
    device.press_in_command(cp437("é"));
    device.press_in_command(keys::formless(U'\u200B'));  // shows nothing: no key for the command
    device.press_in_command(keys::esc);
    device.press_in_command(keys::tab);
    device.press_in_command(keys::paste_start);  // the marks of a paste are not keys
    device.press_in_command(keys::alt('3'));
    device.press_in_command(keys::paste_end);
    device.press_in_command(keys::alt('/'));
    // Raw mode without echo lets dd take the bytes as they come, with no line editing and no
    // return needed. It stops at 16, so a key that sent too few bytes would leave it waiting.
    console.run_command("stty raw -echo; dd bs=1 count=16 2>/dev/null | od -An -tx1; stty sane");
    std::string shown;
    // The dump is looked for in three joined rows, so the test does not depend on the row or the
    // indent od uses.
    for (int row = 1; row <= 3; ++row) shown += row_trimmed(screen, row) + "|";
    EXPECT_NE(shown.find("1b 5b 41 1b 5b 31 35 7e c3 a9 1b 09 1b 33 1b 2f"), std::string::npos) << shown;

    // Backspace is the terminal's erase character.
    console.clear_screen();
    // The erase removes the "b" before the line is handed over, so read gets "ac". The answer is
    // on row 2 because row 1 holds the echo.
    device.type_in_command("ab\bc\r");
    console.run_command(R"(read -r x; echo "[$x]")");
    EXPECT_EQ(row_trimmed(screen, 2), "[ac]");
}

// A text with letters that code page 437 lacks (a message of C or D, a file name)
// reads whole: each such letter shows as its nearest form.
TEST_F(Command, OutputReadsWholeWithLettersCodePage437Lacks) {
    // The doubled backslashes leave \n in the script for its own printf. Letters the code page
    // has, such as í and ç, must come through unchanged beside the replaced ones.
    script("fala", "printf 'D: não foi possível ler a senha\\n“Ação” – ÁGUA…\\n'");
    console.run_command("fala");
    EXPECT_EQ(row_trimmed(screen, 1), "D: nao foi possível ler a senha");
    EXPECT_EQ(row_trimmed(screen, 2), "«Açao» - AGUA.");
}

// The limit counts the characters of the whole command text. The accepted one is 5 for "echo " and
// 119 more, whose output fills row 1 and 39 columns of row 2.
TEST_F(Command, CommandTextOf124RunsAnd125IsRefusedBeforeAnythingRuns) {
    Text runs = "echo " + Text(119, 'x');
    ASSERT_EQ(runs.size(), 124u);
    EXPECT_EQ(error_of([&] { console.run_command(runs); }), 0);
    EXPECT_EQ(row_trimmed(screen, 1), Text(80, 'x'));
    EXPECT_EQ(row_trimmed(screen, 2), Text(39, 'x'));

    // The shell would take the padding after # as a comment, so this text would create the file if
    // it ran. The missing file shows that the refusal comes first.
    Text refused = "touch made; #" + Text(112, 'x');
    ASSERT_EQ(refused.size(), 125u);
    EXPECT_EQ(error_of([&] { console.run_command(refused); }), illegal_function_call);
    EXPECT_FALSE(fs::exists(folder_ / "made"));

}

// A command that cannot be found is no error for the program: the shell's message takes row 2, the
// cursor goes on to row 3, and the device has left command mode.
TEST_F(Command, UnknownCommandLeavesTheInterpretersMessageAndReturns) {
    console.move_cursor(2, 1);
    console.run_command("kelu_no_such_command");
    std::string row = row_trimmed(screen, 2);
    EXPECT_NE(row.find("kelu_no_such_command"), std::string::npos) << row;
    EXPECT_NE(row.find("not found"), std::string::npos) << row;
    EXPECT_EQ(screen.row(), 3);
    EXPECT_FALSE(device.in_command_mode());
}

TEST_F(Command, CurrentFolderComesFirstWhateverTheCase) {
    script("Prog", "echo from the folder");
    console.run_command("PROG");
    EXPECT_EQ(row_trimmed(screen, 1), "from the folder");

    folder.write("LIST.BAT", "echo listing $1\n");  // a batch file needs no execute permission
    console.run_command("list.bat one");
    EXPECT_EQ(row_trimmed(screen, 2), "listing one");

    // The script ignores its arguments, so "from PATH" on the screen would mean that another echo
    // had run.
    script("echo", "echo echo of the folder");  // before the one on PATH
    console.run_command("echo from PATH");
    EXPECT_EQ(row_trimmed(screen, 3), "echo of the folder");
}

TEST_F(Command, ComspecNamesTheInterpreter) {
    script("myshell", R"(echo "shell:$1:$2")");
    Settings settings;
    settings.comspec = (folder_ / "myshell").string();
    Console shell_console(device, settings);
    shell_console.run_command("hello there");
    EXPECT_EQ(row_trimmed(screen_of(shell_console), 1), "shell:-c:hello there");

    settings.comspec = (folder_ / "no-such-shell").string();
    Console missing_console(device, settings);
    // A missing interpreter is an error, unlike a missing command, and the device must not be left
    // in command mode after it.
    EXPECT_EQ(error_of([&] { missing_console.run_command("hello"); }), illegal_function_call);
    EXPECT_FALSE(device.in_command_mode());
    // A bare name is looked for on the PATH the run was given.
    fs::create_directory(folder_ / "bin");
    // Moved and renamed, the script can be found only through the path setting, which names the
    // bin folder alone.
    fs::rename(folder_ / "myshell", folder_ / "bin" / "pathshell");
    settings.comspec = "pathshell";
    settings.path = (folder_ / "bin").string();
    Console path_console(device, settings);
    path_console.run_command("hi");
    EXPECT_EQ(row_trimmed(screen_of(path_console), 1), "shell:-c:hi");
}

}  // namespace
}  // namespace kelu
