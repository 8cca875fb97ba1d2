// The 25 x 80 text screen: cells, cursor with its full-row state, text window and
// current colours. Every writing rule of the console lives here and nowhere else.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/text/cp437.h"

namespace kelu {

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t fg = 7;  // 0-15
    std::uint8_t bg = 0;  // 0-7
    bool blink = false;
    bool operator==(const Cell&) const = default;
};

class Screen {
public:
    static constexpr int rows = 25;
    static constexpr int columns = 80;
    static constexpr int full_row = columns + 1;  // cursor column after a write to column 80

    // Start state: blank cells in 7 on 0, window rows 1 to 24, cursor at the given
    // place (row 25 counts as 24).
    explicit Screen(int start_row = 1, int start_column = 1);

    const Cell& cell(int row, int column) const { return cells_[row - 1][column - 1]; }
    int row() const { return row_; }
    int column() const { return column_; }  // 1 to 81; 81 is the full-row state
    int visible_column() const { return column_ == full_row ? columns : column_; }
    int window_top() const { return top_; }
    int window_bottom() const { return bottom_; }
    int foreground() const { return foreground_; }
    int background() const { return background_; }

    // The operations below trust their arguments; the console checks the ranges.
    void set_colors(int foreground, int background);
    void move_cursor(std::optional<int> row, std::optional<int> column);
    bool row_allowed(int row) const { return (row >= top_ && row <= bottom_) || (row == rows && bottom_ < rows); }
    void set_window(int top, int bottom);
    void reset_window();
    void clear();
    void write(std::string_view text);  // fit rule, then each character
    void line_end();

    // Terminal output outside the window rules (the fatal report): CR and LF act as a
    // terminal's, a write past column 80 wraps, a line end on row 25 scrolls all rows.
    void write_plain(std::string_view text);

    // What a command left on the screen, taken over cell by cell.
    void put_cell(int row, int column, Cell cell) { cells_[row - 1][column - 1] = cell; }
    void place_cursor(int row, int column);

    void ring_bell() { ++bells_; }
    // Bells sounded since the last call.
    int take_bells();

private:
    Cell blank() const;
    void put_char(std::uint8_t ch);
    void control(std::uint8_t ch);
    void scroll(int top, int bottom);
    void blank_row(int row);

    std::array<std::array<Cell, columns>, rows> cells_{};
    int row_;
    int column_;
    int top_ = 1;
    int bottom_ = rows - 1;
    int foreground_ = 7;
    int background_ = 0;
    int bells_ = 0;
    bool plain_wrap_pending_ = false;
};

// The text write_number shows: a blank or a minus sign, the digits, one blank.
Text number_text(long number);

}  // namespace kelu
