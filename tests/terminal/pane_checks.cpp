/*
 * Turns a captured pane into text and PC colours, compares them with what a test expects, and
 * drives the few steps that flows share. Checks that take a Pane look at one capture the caller
 * took, so several of them describe the same moment; those that take a TmuxSession ask tmux anew
 * on every call. Rows and columns count from 1 and become indexes only where a cell is read.
 * Differences are EXPECT failures, so a check reports them and goes on.
 */
#include "pane_checks.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/text/cp437.h"

namespace kelu::terminal_test {

const std::string menu_text = "  Novo          Abrir           Imprimir          Sair            Ajuda (?)";

std::string text_at(const Pane& pane, int row, int from, int to) {
    std::string out;
    for (int column = from; column <= to; ++column) append_utf8(out, pane[row - 1][column - 1].ch);
    return out;
}

// For blank or empty text find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
// empty.
std::string trimmed(const std::string& text) { return text.substr(0, text.find_last_not_of(' ') + 1); }

std::string row_text(const Pane& pane, int row) { return trimmed(text_at(pane, row, 1, 80)); }

std::size_t letters(const std::string& utf8) {
    std::size_t count = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted: "é" is two bytes and
    // counts once.
    for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

std::string colours(const PaneCell& cell) {
    return std::to_string(pc_colour(cell.fg)) + " on " + std::to_string(pc_colour(cell.bg));
}

void expect_colours(const Pane& pane, int row, int from, int to, const std::string& expected) {
    for (int column = from; column <= to; ++column)
        EXPECT_EQ(colours(pane[row - 1][column - 1]), expected) << "row " << row << ", column " << column;
}

void expect_background(const Pane& pane, int row, int from, int to, int pc_background) {
    for (int column = from; column <= to; ++column)
        EXPECT_EQ(pc_colour(pane[row - 1][column - 1].bg), pc_background) << "row " << row << ", column " << column;
}

void expect_text(const Pane& pane, int row, int column, const std::string& text, const std::string& expected_colours) {
    // Counted in characters, not bytes: "doc.dir" at column 35 ends at column 41, and an accent
    // does not push the end further.
    int last = column + static_cast<int>(letters(text)) - 1;
    EXPECT_EQ(text_at(pane, row, column, last), text) << "row " << row << ", column " << column;
    expect_colours(pane, row, column, last, expected_colours);
}

void expect_empty_rows(const Pane& pane, int from, int to) {
    for (int row = from; row <= to; ++row) EXPECT_EQ(row_text(pane, row), "") << "row " << row;
}

void expect_menu_bar(const Pane& pane, const std::map<int, std::string>& letter_colours) {
    EXPECT_EQ(row_text(pane, 1), menu_text + "UUUU");
    for (int column = 1; column <= 75; ++column) {
        auto letter = letter_colours.find(column);
        EXPECT_EQ(colours(pane[0][column - 1]), letter == letter_colours.end() ? "0 on 7" : letter->second)
            << "row 1, column " << column;
    }
    // Grey on grey: the four "U" cells cannot be seen on the screen, but the pane's text still
    // holds them.
    expect_colours(pane, 1, 76, 79, "7 on 7");
}

void expect_main_screen(const Pane& pane, int outside_background) {
    expect_menu_bar(pane, {{3, "4 on 7"}, {17, "4 on 7"}, {54, "4 on 7"}, {74, "4 on 7"}});
    EXPECT_EQ(row_text(pane, 2), std::string(34, ' ') + " Sem Título");
    // Twelve cells, one more than the text compared above, because row_text drops the title's
    // closing blank.
    expect_colours(pane, 2, 35, 46, "4 on 7");
    expect_background(pane, 2, 1, 34, 1);
    expect_background(pane, 2, 47, 80, 1);
    for (int row = 3; row <= 23; ++row) expect_background(pane, row, 1, 80, 1);
    expect_empty_rows(pane, 3, 25);
    expect_background(pane, 1, 80, 80, outside_background);
    for (int row = 24; row <= 25; ++row) expect_background(pane, row, 1, 80, outside_background);
}

bool shows_main_screen(TmuxSession& kelu) {
    return kelu.row(1) == menu_text + "UUUU" && kelu.row(2) == std::string(34, ' ') + " Sem Título" && kelu.row(3).empty();
}

std::optional<int> press_until_exit(TmuxSession& kelu, const std::string& key) {
    kelu.wait_until([&] {
        if (kelu.status()) return true;
        kelu.send_keys({key});
        std::this_thread::sleep_for(150ms);
        return kelu.status().has_value();
    });
    // Empty if kelu was still running when the wait ran out.
    return kelu.status();
}

}  // namespace kelu::terminal_test
