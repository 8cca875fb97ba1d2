/*
 * Drives the console's text output and checks the 25 by 80 screen model behind it: cursor,
 * colours, scrolling window and cells. Text goes through the console, which checks ranges and
 * decides whether a line end must come first, and the tests read the result through a constant
 * reference to the model. Much depends on the state after column 80 is filled, where the cursor
 * waits on the same row until another character or a line end comes. The window in force decides
 * which rows a line end scrolls, so the tests set it before they move the cursor.
 */
#include <gtest/gtest.h>

#include "console/console.h"
#include "console/model/keys/keys.h"
#include "support/screen/console_view.h"
#include "support/screen/expect_error.h"
#include "support/screen/screen_probe.h"
#include "support/screen/scripted_device.h"

namespace kelu {
namespace {

using test::row_text;
using test::row_trimmed;

// The device comes before the console that uses it, and the screen reference last, because it
// points into the console.
class ConsoleScreen : public ::testing::Test {
protected:
    // Fills every row with its own letter so that scrolling shows.
    void label_rows() {
        // With the window reset to rows 1 to 25, the rows get A to Y. A single letter without a
        // line end never scrolls, even on row 25. The window stays reset and the cursor is left on
        // row 25, so a test sets its own window afterwards.
        console.reset_text_window();
        for (int row = 1; row <= 25; ++row) {
            console.move_cursor(row, 1);
            console.write_text(Text(1, static_cast<char>('A' + row - 1)));
        }
    }
    // The letter now in column 1 tells which row has moved here; a blank means the row was
    // cleared.
    char row_label(int row) { return static_cast<char>(screen_of(console).cell(row, 1).ch); }

    ScriptedDevice device;
    Console console{device};
    const Screen& screen = screen_of(console);
};

TEST_F(ConsoleScreen, StartsInGreyOnBlackWithTheStartWindow) {
    EXPECT_EQ(screen.foreground(), 7);
    EXPECT_EQ(screen.background(), 0);
    EXPECT_EQ(screen.window_top(), 1);
    EXPECT_EQ(screen.window_bottom(), 24);
    EXPECT_EQ(Screen(25, 7).row(), 24);  // a start on row 25 counts as 24
}

// The 80th character leaves the cursor waiting on row 1, and the line end uses up that wait.
// Wrapping at once would end on row 3 with an empty row between.
TEST_F(ConsoleScreen, LineOfEightyMovesDownOneRowOnly) {
    console.write_line(Text(80, 'x'));
    EXPECT_EQ(screen.row(), 2);
    EXPECT_EQ(screen.column(), 1);
    EXPECT_EQ(row_trimmed(screen, 2), "");
}

// The model keeps a column value of its own for a filled row, while the visible cursor stays on
// 80. Code that needs a real column must use visible_column.
TEST_F(ConsoleScreen, FullRowStateShowsTheCursorOnColumnEighty) {
    console.write_text(Text(80, 'x'));
    EXPECT_EQ(screen.column(), Screen::full_row);
    EXPECT_EQ(screen.visible_column(), 80);
    EXPECT_EQ(screen.row(), 1);
    console.write_text("y");  // the next character starts the next row
    EXPECT_EQ(screen.row(), 2);
    EXPECT_EQ(screen.cell(2, 1).ch, 'y');
}

// A text fits when it is no longer than 80 - column + 1. From column 75 that is 6, so 6 characters
// stay on the row and 10 start on the next.
TEST_F(ConsoleScreen, FitRuleStartsANewLineForATextThatDoesNotFit) {
    struct Case {
        int column;
        std::size_t length;
        int row_after;     // where the text begins
        int column_start;
    };
    const Case cases[] = {
        {75, 10, 2, 1},   // 6 columns left: a line end first
        {75, 6, 1, 75},   // fits exactly
        {1, 100, 1, 1},   // column 1 never gets a line end
        {2, 256, 2, 1},   // 256 or more counts as too long
        {1, 256, 1, 1},
    };
    for (const Case& c : cases) {
        // A fresh console for each case keeps the text of the one before from passing for the new
        // text.
        ScriptedDevice fresh_device;
        Console fresh(fresh_device);
        fresh.move_cursor(1, c.column);
        fresh.write_text(Text(c.length, 'x'));
        EXPECT_EQ(screen_of(fresh).cell(c.row_after, c.column_start).ch, 'x') << c.column << "/" << c.length;
        // The blank just before the expected start shows that the text did not begin further left.
        if (c.column_start > 1) {
            EXPECT_EQ(screen_of(fresh).cell(c.row_after, c.column_start - 1).ch, ' ');
        }
    }
}

// An empty text must not trigger the waiting wrap or the fit rule: the cursor stays in the full
// row state on row 1.
TEST_F(ConsoleScreen, EmptyTextAlwaysFits) {
    console.write_text(Text(80, 'x'));
    console.write_text("");
    EXPECT_EQ(screen.row(), 1);
    EXPECT_EQ(screen.column(), Screen::full_row);
}

// A text longer than a row is not cut: from column 1 it wraps at 80, and the other 20 characters
// leave the cursor on column 21.
TEST_F(ConsoleScreen, HundredCharactersTakeEightyColumnsThenTwenty) {
    console.write_text(Text(100, 'x'));
    EXPECT_EQ(row_text(screen, 1), std::string(80, 'x'));
    EXPECT_EQ(row_trimmed(screen, 2), std::string(20, 'x'));
    EXPECT_EQ(screen.row(), 2);
    EXPECT_EQ(screen.column(), 21);
}

TEST_F(ConsoleScreen, BlueFillOfRowsTwoToTwentyThreeScrollsNothing) {
    console.write_text("menu");
    console.set_colors(1, 1);
    console.move_cursor(2, 1);
    // 1760 blanks are 22 rows of 80, which fill rows 2 to 23 exactly. The line end then takes the
    // cursor from the filled row 23 to row 24, so nothing scrolls and row 24 keeps its old
    // colours.
    console.write_line(console.blanks(1760));
    EXPECT_EQ(row_trimmed(screen, 1), "menu");
    EXPECT_TRUE(test::cells_coloured(screen, 2, 1, 80, 1, 1));
    EXPECT_TRUE(test::cells_coloured(screen, 23, 1, 80, 1, 1));
    EXPECT_TRUE(test::cells_coloured(screen, 24, 1, 80, 7, 0));
    EXPECT_EQ(screen.row(), 24);
    EXPECT_EQ(screen.column(), 1);
}

// Row 24 held X, which moves to row 23, while Y on row 25 lies outside the window and stays.
TEST_F(ConsoleScreen, LineEndOnRowTwentyFourScrollsTheStartWindowOnly) {
    label_rows();
    console.set_text_window(1, 24);
    console.move_cursor(24, 1);
    console.write_line("");
    EXPECT_EQ(row_label(1), 'B');
    EXPECT_EQ(row_label(23), 'X');
    EXPECT_EQ(row_label(24), ' ');
    EXPECT_EQ(row_label(25), 'Y');
    EXPECT_EQ(screen.row(), 24);
}

// After the reset row 25 belongs to the window, so the first line end only moves down from 24. The
// second, on row 25, scrolls the whole screen and brings Y to row 24.
TEST_F(ConsoleScreen, AfterResetRowTwentyFiveScrollsWithTheRest) {
    label_rows();
    console.reset_text_window();
    EXPECT_EQ(screen.row(), 1);
    console.move_cursor(24, 1);
    console.write_line("");
    EXPECT_EQ(screen.row(), 25);
    EXPECT_EQ(row_label(1), 'A');
    console.write_line("");
    EXPECT_EQ(row_label(1), 'B');
    EXPECT_EQ(row_label(24), 'Y');
    EXPECT_EQ(row_label(25), ' ');
    EXPECT_EQ(screen.row(), 25);
}

// The cursor may stand on row 25 below the window, but a line end there acts as on the window's
// last row: D on row 4 is lost, E takes its place, and the cursor comes back to row 24.
TEST_F(ConsoleScreen, RowTwentyFiveOutsideTheWindowScrollsTheWindow) {
    label_rows();
    console.set_text_window(4, 24);
    console.move_cursor(25, 1);
    console.write_line("");
    EXPECT_EQ(row_label(3), 'C');
    EXPECT_EQ(row_label(4), 'E');
    EXPECT_EQ(row_label(24), ' ');
    EXPECT_EQ(row_label(25), 'Y');
    EXPECT_EQ(screen.row(), 24);
    EXPECT_EQ(screen.column(), 1);
}

// Above the window a line end only adds one to the row, so D is still on the window's top row.
TEST_F(ConsoleScreen, CursorAboveTheWindowJustMovesDown) {
    label_rows();
    console.set_text_window(4, 24);
    screen_of(console).move_cursor(1, 1);  // the console refuses this row; the model may hold it
    console.write_line("");
    EXPECT_EQ(screen.row(), 2);
    EXPECT_EQ(row_label(4), 'D');
}

// Setting the window puts the cursor on row 10. The "z" is written there, and the scroll of a
// single row leaves only a blank one.
TEST_F(ConsoleScreen, OneRowWindowIsBlankedByALineEnd) {
    label_rows();
    console.set_text_window(10, 10);
    console.write_line("z");
    EXPECT_EQ(row_label(10), ' ');
    EXPECT_EQ(row_label(11), 'K');
    EXPECT_EQ(screen.row(), 10);
}

// Clearing takes in row 25 although the window ends at 24, while rows 1 to 3 keep their letters.
// The form feed character, in contrast, leaves row 25 alone.
TEST_F(ConsoleScreen, ClearBlanksTheWindowAndRowTwentyFiveInTheCurrentColours) {
    label_rows();
    console.set_text_window(4, 24);
    console.set_colors(15, 1);
    console.clear_screen();
    EXPECT_EQ(row_label(3), 'C');
    for (int row = 4; row <= 25; ++row) {
        EXPECT_EQ(row_trimmed(screen, row), "") << row;
        EXPECT_TRUE(test::cells_coloured(screen, row, 1, 80, 15, 1)) << row;
    }
    EXPECT_EQ(screen.row(), 4);
    EXPECT_EQ(screen.column(), 1);
}

// The text ends in one blank and the number begins with another, in the place of a minus sign.
// Text and number take 12 columns, and write_number ends the line, so the cursor goes to row 3.
TEST_F(ConsoleScreen, PageHeaderReadsWithTwoBlanksBeforeTheNumber) {
    console.move_cursor(2, 1);
    console.write_text(cp437("Página = "));
    console.write_number(1);
    EXPECT_EQ(row_text(screen, 2, 1, 12), "Página =  1 ");
    EXPECT_EQ(screen.row(), 3);
    EXPECT_EQ(screen.column(), 1);
}

// The first place is kept for the sign, so a number of n digits takes n + 2 columns whether it is
// negative or not.
TEST(NumberText, BlankOrMinusThenDigitsThenBlank) {
    EXPECT_EQ(number_text(1), " 1 ");
    EXPECT_EQ(number_text(17), " 17 ");
    EXPECT_EQ(number_text(0), " 0 ");
    EXPECT_EQ(number_text(-3), "-3 ");
}

// Stops lie 8 columns apart, at 1, 9, 17 and so on. From column 78 the next would be 81, past the
// edge, so three blanks fill the row and leave it in the full row state.
TEST_F(ConsoleScreen, TabWritesBlanksToTheNextStop) {
    console.write_text("\t");
    EXPECT_EQ(screen.column(), 9);
    console.write_text("\t");  // at a stop: still at least one blank
    EXPECT_EQ(screen.column(), 17);
    console.move_cursor(1, 78);
    console.write_text("\t");
    EXPECT_EQ(screen.column(), Screen::full_row);
}

// The steps share one cursor, so their order matters: each starts where the one before left it,
// unless move_cursor places it anew. The window of rows 5 to 10 is the limit for the cursor
// characters.
TEST_F(ConsoleScreen, ControlCharactersAct) {
    console.set_text_window(5, 10);
    console.move_cursor(7, 5);
    console.write_text("\x0b");  // home of the window
    EXPECT_EQ(screen.row(), 5);
    EXPECT_EQ(screen.column(), 1);

    console.write_text("\x1d");  // left at the window's first cell: nothing
    EXPECT_EQ(screen.column(), 1);
    console.write_text("\x1e");  // up out of the window: nothing
    EXPECT_EQ(screen.row(), 5);
    // Down twice goes from row 5 to 7, and right once to column 2.
    console.write_text("\x1f\x1f\x1c");
    EXPECT_EQ(screen.row(), 7);
    EXPECT_EQ(screen.column(), 2);
    console.move_cursor(7, 80);
    console.write_text("\x1c");  // right at a row's end: start of the next row
    EXPECT_EQ(screen.row(), 8);
    EXPECT_EQ(screen.column(), 1);
    console.write_text("\x1d");  // and back to the end of the previous one
    EXPECT_EQ(screen.row(), 7);
    EXPECT_EQ(screen.column(), 80);
    console.move_cursor(10, 80);
    console.write_text("\x1c");  // never scrolls
    EXPECT_EQ(screen.row(), 10);
    EXPECT_EQ(screen.column(), 80);

    console.write_text("\x07");
    console.beep();
    EXPECT_EQ(device.bells().size(), 2u);

    console.move_cursor(6, 1);
    console.write_text("ab\rc\nd");  // CR and LF each end the line
    EXPECT_EQ(screen.cell(6, 2).ch, 'b');
    EXPECT_EQ(screen.cell(7, 1).ch, 'c');
    EXPECT_EQ(screen.cell(8, 1).ch, 'd');

    // The list form is needed because a zero would end a string literal. The cursor stands after
    // the "d" at column 2, so the five glyphs take columns 2 to 6.
    console.write_text(Text{'\0', '\x08', '\x1a', '\x7f', '\xff'});  // shown as glyphs
    EXPECT_EQ(screen.cell(8, 2).ch, 0);
    EXPECT_EQ(screen.cell(8, 3).ch, 8);
    EXPECT_EQ(screen.cell(8, 6).ch, 255);

    console.write_text("\x0c");  // blanks the window only
    EXPECT_EQ(row_trimmed(screen, 8), "");
    EXPECT_EQ(screen.row(), 5);
}

// A foreground of 16 or more blinks: 17 is 16 + 1, so colour 1 blinking. The background keeps only
// its value modulo 8, so 9 becomes 1.
TEST_F(ConsoleScreen, ColoursMakeTheAttribute) {
    console.set_colors(17, 9);
    console.write_text("x");
    const Cell& cell = screen.cell(1, 1);
    EXPECT_EQ(cell.fg, 1);
    EXPECT_TRUE(cell.blink);
    EXPECT_EQ(cell.bg, 1);
}

// Foregrounds run from 0 to 31, backgrounds from 0 to 15, columns from 1 to 80 and window rows
// from 1 to 25, with the top not below the bottom. The calls go just past these limits.
TEST_F(ConsoleScreen, RangesAreChecked) {
    EXPECT_KELU_ERROR(console.set_colors(32, 0), ErrorCode::illegal_function_call);
    EXPECT_KELU_ERROR(console.set_colors(0, 16), ErrorCode::illegal_function_call);
    EXPECT_KELU_ERROR(console.set_colors(-1, 0), ErrorCode::illegal_function_call);
    EXPECT_KELU_ERROR(console.move_cursor(1, 81), ErrorCode::illegal_function_call);
    EXPECT_KELU_ERROR(console.move_cursor(std::nullopt, 0), ErrorCode::illegal_function_call);
    EXPECT_KELU_ERROR(console.set_text_window(0, 5), ErrorCode::illegal_function_call);
    EXPECT_KELU_ERROR(console.set_text_window(6, 5), ErrorCode::illegal_function_call);
    EXPECT_KELU_ERROR(console.set_text_window(1, 26), ErrorCode::illegal_function_call);

    console.set_text_window(4, 24);
    // With a window set, rows above it are refused, but row 25 is still allowed below it. A
    // missing row keeps the current one and moves only the column.
    EXPECT_KELU_ERROR(console.move_cursor(2, 1), ErrorCode::illegal_function_call);
    console.move_cursor(25, 1);
    EXPECT_EQ(screen.row(), 25);
    console.move_cursor(std::nullopt, 30);
    EXPECT_EQ(screen.row(), 25);
    EXPECT_EQ(screen.column(), 30);
}

// Both calls put the cursor at the window's top left cell and leave the text alone. The reset
// gives rows 1 to 25, one more than the window at the start.
TEST_F(ConsoleScreen, SetAndResetWindowMoveTheCursorAndKeepTheScreen) {
    console.write_text("keep");
    console.set_text_window(4, 20);
    EXPECT_EQ(screen.row(), 4);
    EXPECT_EQ(screen.column(), 1);
    console.reset_text_window();
    EXPECT_EQ(screen.row(), 1);
    EXPECT_EQ(screen.window_bottom(), 25);
    EXPECT_EQ(row_trimmed(screen, 1), "keep");
}

}  // namespace
}  // namespace kelu
