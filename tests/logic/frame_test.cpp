/*
 * Checks what draw_frame leaves on the console: the menu bar in row 1, the title in row 2, the
 * work area down to row 23, and the cursor and current colours that the next output starts from.
 * Each test draws into a console on a scripted device and reads the cells back by row and column,
 * both counted from 1. Two helpers hold what the frames share, and the tests add what differs,
 * such as the marked letters and the title. The choice and confirm frames need a page drawn first,
 * because they must leave its text standing.
 */
#include <gtest/gtest.h>

#include "console/console.h"
#include "frame/frame.h"
#include "support/screen/console_view.h"
#include "support/screen/screen_probe.h"
#include "support/screen/scripted_device.h"

namespace kelu {
namespace {

using test::cells_coloured;
using test::colours_at;
using test::row_text;

const char* const menu_text = "  Novo          Abrir           Imprimir          Sair            Ajuda (?)";

struct FrameTest : ::testing::Test {
    // Members are built in this order and each uses the one before it, so device must stay above
    // console and console above screen.
    ScriptedDevice device;
    Console console{device};
    // A reference, so it shows the console's state after every later draw; a test that needs an
    // earlier state must copy it.
    const Screen& screen = screen_of(console);
};

// The menu bar's letters: red on grey where marked, black on grey elsewhere.
void expect_menu_bar(const Screen& screen, std::string_view marked) {
    EXPECT_EQ(row_text(screen, 1, 1, 75), menu_text);
    // Written in 7 on 7, the letters cannot be seen, so both the text and the colours are checked.
    EXPECT_EQ(row_text(screen, 1, 76, 79), "UUUU");
    EXPECT_TRUE(cells_coloured(screen, 1, 76, 79, 7, 7));
    // The key for "Sair" is its last letter: the word fills columns 51 to 54, which puts 'r' at
    // 54.
    const std::pair<char, int> hotkeys[] = {{'N', 3}, {'A', 17}, {'I', 33}, {'r', 54}, {'?', 74}};
    for (auto [letter, column] : hotkeys) {
        bool is_marked = marked.find(letter) != std::string_view::npos;
        EXPECT_EQ(screen.cell(1, column).ch, letter);
        EXPECT_EQ(colours_at(screen, 1, column), is_marked ? "4 on 7" : "0 on 7") << letter;
    }
    for (int column = 1; column <= 75; ++column) {
        bool hotkey = column == 3 || column == 17 || column == 33 || column == 54 || column == 74;
        if (!hotkey) {
            EXPECT_EQ(colours_at(screen, 1, column), "0 on 7") << column;
        }
    }
}

// title_end is the last column of the title, which starts at 35; those cells are skipped and the
// rest of rows 2 to 23 must be blanks in 1 on 1. A failed ASSERT_EQ leaves only this helper, so
// the calling test still runs its remaining checks.
void expect_work_area(const Screen& screen, int title_end) {
    for (int row = 2; row <= 23; ++row)
        for (int column = 1; column <= 80; ++column) {
            if (row == 2 && column >= 35 && column <= title_end) continue;
            ASSERT_EQ(screen.cell(row, column), (Cell{' ', 1, 1, false})) << row << "," << column;
        }
}

TEST_F(FrameTest, StartFrameOnAFreshConsole) {
    draw_frame(console, Frame::start_frame);
    expect_menu_bar(screen, "NAr?");
    // Twelve characters with the blank at each end, hence columns 35 to 46.
    EXPECT_EQ(row_text(screen, 2, 35, 46), " Sem Título ");
    EXPECT_TRUE(cells_coloured(screen, 2, 35, 46, 4, 7));
    expect_work_area(screen, 46);
    // Not drawn by the frame: they keep the colours of the clear, 7 on 0 at the start.
    EXPECT_EQ(screen.cell(1, 80), (Cell{' ', 7, 0, false}));
    for (int row : {24, 25}) EXPECT_TRUE(cells_coloured(screen, row, 1, 80, 7, 0)) << row;
    EXPECT_EQ(screen.row(), 1);
    EXPECT_EQ(screen.column(), 1);
    EXPECT_EQ(screen.foreground(), 4);
    EXPECT_EQ(screen.background(), 7);
}

TEST_F(FrameTest, CellsTheFrameLeavesKeepTheColoursOfTheLastClear) {
    for (auto [fg, bg] : {std::pair{15, 1}, {4, 2}, {15, 0}}) {
        // Needed in every round, since the start frame leaves 4 on 7 current and the next clear
        // would use that instead.
        console.set_colors(fg, bg);
        draw_frame(console, Frame::start_frame);
        EXPECT_EQ(screen.cell(1, 80).bg, bg);
        EXPECT_TRUE(cells_coloured(screen, 24, 1, 80, fg % 16, bg)) << fg << " on " << bg;
        EXPECT_TRUE(cells_coloured(screen, 25, 1, 80, fg % 16, bg)) << fg << " on " << bg;
        EXPECT_EQ(row_text(screen, 1, 76, 79), "UUUU");
    }
}

TEST_F(FrameTest, StartFrameTwiceGivesTheSameScreen) {
    draw_frame(console, Frame::start_frame);
    // A copy, because the second draw changes what the reference shows.
    Screen first = screen;
    draw_frame(console, Frame::start_frame);
    // Column 80 of row 1 and rows 24 and 25 take the second clear's colours, 4 on 7.
    for (int row = 1; row <= 23; ++row)
        for (int column = 1; column <= (row == 1 ? 79 : 80); ++column)
            ASSERT_EQ(screen.cell(row, column), first.cell(row, column)) << row << "," << column;
    EXPECT_EQ(screen.row(), 1);
    EXPECT_EQ(screen.column(), 1);
}

TEST_F(FrameTest, WritingFrameMarksAllFiveAndLeavesWhiteOnBlue) {
    draw_frame(console, Frame::writing_frame, "010198");
    expect_menu_bar(screen, "NAIr?");
    // The name and ".dir" take ten columns and a blank fills the eleventh, so the title ends at
    // 45.
    EXPECT_EQ(row_text(screen, 2, 35, 45), "010198.dir ");
    EXPECT_TRUE(cells_coloured(screen, 2, 35, 45, 4, 7));
    expect_work_area(screen, 45);
    EXPECT_EQ(screen.row(), 3);
    EXPECT_EQ(screen.column(), 1);
    EXPECT_EQ(screen.foreground(), 15);
    EXPECT_EQ(screen.background(), 1);
}

TEST_F(FrameTest, TitleShowsAtMostNineCharactersOfTheName) {
    struct Case {
        const char* name;
        const char* shown;  // from column 35
    };
    // The cases sit on both sides of two limits: a title shorter than 11 columns is filled with
    // blanks, and a name longer than nine characters is cut before ".dir" is added.
    const Case cases[] = {
        {"010198", "010198.dir "},
        {"abcdefgh", "abcdefgh.dir"},
        {"abcdefghi", "abcdefghi.dir"},
        {"abcdefghijkl", "abcdefghi.dir"},
    };
    for (const Case& c : cases) {
        draw_frame(console, Frame::viewing_frame, c.name);
        // The title starts at column 35, so 11 characters end at 34 + 11 = 45 and 13 end at 47.
        // The names are plain ASCII, so the byte count equals the column count.
        int last = 34 + static_cast<int>(std::string_view(c.shown).size());
        EXPECT_EQ(row_text(screen, 2, 35, last), c.shown);
        EXPECT_TRUE(cells_coloured(screen, 2, 35, last, 4, 7)) << c.name;
        // The work area begins right after the title, which also shows that nothing of a longer
        // title is left.
        EXPECT_EQ(colours_at(screen, 2, last + 1), "1 on 1") << c.name;
        EXPECT_EQ(screen.row(), 3);
        EXPECT_EQ(screen.column(), 1);
    }
}

TEST_F(FrameTest, ViewingFrameMarksNothing) {
    draw_frame(console, Frame::viewing_frame, "help");
    // No letter is found in an empty string, so all five are expected in 0 on 7.
    expect_menu_bar(screen, "");
    EXPECT_EQ(row_text(screen, 2, 35, 45), "help.dir   ");
    EXPECT_EQ(screen.foreground(), 4);
    EXPECT_EQ(screen.background(), 7);
}

// The last page the viewer left on screen, for the frames drawn over it.
void draw_last_page(Console& console) {
    draw_frame(console, Frame::viewing_frame, "carta");
    console.set_colors(15, 1);
    // Row 10 lies inside the work area, so a frame that repainted that area would wipe the line
    // out.
    console.move_cursor(10, 1);
    console.write_line("the last page");
}

TEST_F(FrameTest, ChoiceFrameDrawsOverTheLastPage) {
    draw_last_page(console);
    draw_frame(console, Frame::choice_frame, "carta");
    expect_menu_bar(screen, "I");
    EXPECT_EQ(test::row_trimmed(screen, 10), "the last page");
    EXPECT_EQ(row_text(screen, 2, 35, 45), "carta.dir  ");
    EXPECT_EQ(row_text(screen, 20, 12, 67), " I - > Imprimir o documento        R - Retornar ao KELU.");
    EXPECT_TRUE(cells_coloured(screen, 20, 12, 67, 15, 1));
    EXPECT_EQ(screen.row(), 2);
    EXPECT_EQ(screen.column(), 1);
    EXPECT_EQ(screen.foreground(), 4);
    EXPECT_EQ(screen.background(), 7);
}

TEST_F(FrameTest, ConfirmFrameHighlightsThePrintLetter) {
    draw_last_page(console);
    draw_frame(console, Frame::confirm_frame, "carta");
    // expect_menu_bar knows only 4 on 7 and 0 on 7, so the letter on green and one ordinary letter
    // are checked directly.
    EXPECT_EQ(colours_at(screen, 1, 33), "4 on 2");
    EXPECT_EQ(colours_at(screen, 1, 3), "0 on 7");
    EXPECT_EQ(test::row_trimmed(screen, 10), "the last page");
    EXPECT_EQ(screen.row(), 2);
    EXPECT_EQ(screen.column(), 1);
    EXPECT_EQ(screen.foreground(), 4);
    EXPECT_EQ(screen.background(), 2);
}

}  // namespace
}  // namespace kelu
