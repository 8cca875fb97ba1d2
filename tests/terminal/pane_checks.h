// Checks on the pane of a terminal test: texts, colours in PC numbers, and the main
// screen as every flow meets it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tmux_session.h"

namespace kelu::terminal_test {

using Pane = std::vector<std::vector<PaneCell>>;

// Row 1 of the main screen, before the four grey "U" cells.
extern const std::string menu_text;

// The cells from..to (columns from 1) of a row as UTF-8, blanks kept.
std::string text_at(const Pane& pane, int row, int from, int to);
std::string trimmed(const std::string& text);
// A whole row, trailing blanks removed.
std::string row_text(const Pane& pane, int row);
// The characters of a UTF-8 text.
std::size_t letters(const std::string& utf8);

// "fg on bg" of a pane cell in PC colours, for readable failures.
std::string colours(const PaneCell& cell);
void expect_colours(const Pane& pane, int row, int from, int to, const std::string& expected);
void expect_background(const Pane& pane, int row, int from, int to, int pc_background);
// The text stands at row, column in the colours given.
void expect_text(const Pane& pane, int row, int column, const std::string& text, const std::string& expected_colours);
// Rows from..to hold nothing but blanks.
void expect_empty_rows(const Pane& pane, int from, int to);

// The menu bar of row 1 with the hotkey letters in the colours given (the others black).
void expect_menu_bar(const Pane& pane, const std::map<int, std::string>& letter_colours);
// The main screen: the four command letters marked, " Sem Título ", the blue work area;
// column 80 of row 1 and rows 24 and 25 in the background of the last clear.
void expect_main_screen(const Pane& pane, int outside_background);

// The main screen's frame shows: the menu bar, " Sem Título " and an empty row 3.
bool shows_main_screen(TmuxSession& kelu);

// The closing prompt drops keys typed before its short delay is over: keeps pressing
// the key until kelu has ended; its exit status.
std::optional<int> press_until_exit(TmuxSession& kelu, const std::string& key);

}  // namespace kelu::terminal_test
