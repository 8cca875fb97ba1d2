/*
 * Applies the console's writing rules to a grid of cells and a cursor. write settles whether the
 * text fits the line, then sends each byte to control or put_char; both use line_end, which
 * scrolls the window. Column 81 records a full row whose line end is still owed. write_plain
 * bypasses the window and keeps its own pending flag for the same purpose.
 */
#include "console/model/screen.h"

#include <string>

namespace kelu {

Screen::Screen(int start_row, int start_column)
    : row_(start_row >= rows ? rows - 1 : start_row), column_(start_column) {}

Cell Screen::blank() const {
    // Foreground 16 and above means blinking: 23 gives colour 7 with blink set.
    return Cell{' ', static_cast<std::uint8_t>(foreground_ % 16), static_cast<std::uint8_t>(background_ % 8),
                foreground_ >= 16};
}

void Screen::set_colors(int foreground, int background) {
    foreground_ = foreground;
    background_ = background;
}

void Screen::move_cursor(std::optional<int> row, std::optional<int> column) {
    if (row) row_ = *row;
    // With no column given, the full-row state is dropped and the cursor settles on column 80.
    if (column) column_ = *column;
    else if (column_ == full_row) column_ = columns;
    plain_wrap_pending_ = false;
}

void Screen::set_window(int top, int bottom) {
    top_ = top;
    bottom_ = bottom;
    row_ = top;
    column_ = 1;
}

void Screen::reset_window() { set_window(1, rows); }

void Screen::blank_row(int row) { cells_[row - 1].fill(blank()); }

void Screen::clear() {
    for (int row = top_; row <= bottom_; ++row) blank_row(row);
    blank_row(rows);
    row_ = top_;
    column_ = 1;
}

void Screen::scroll(int top, int bottom) {
    // Rows count from 1 and the array from 0, so this copies row + 1 onto row; going downwards
    // reads each row before it is overwritten.
    for (int row = top; row < bottom; ++row) cells_[row - 1] = cells_[row];
    blank_row(bottom);
}

void Screen::line_end() {
    column_ = 1;
    // A line end on row 25 below the window also scrolls the window, and the cursor re-enters at
    // its bottom row.
    if (row_ == bottom_ || (row_ == rows && bottom_ < rows)) {
        scroll(top_, bottom_);
        row_ = bottom_;
    } else {
        ++row_;
    }
}

void Screen::put_char(std::uint8_t ch) {
    // The line end waits for the next character, so filling column 80 of the bottom row does not
    // scroll by itself.
    if (column_ == full_row) line_end();
    Cell cell = blank();
    cell.ch = ch;
    cells_[row_ - 1][column_ - 1] = cell;
    ++column_;
}

void Screen::control(std::uint8_t ch) {
    int column = visible_column();
    switch (ch) {
    case 7:
        ++bells_;
        break;
    case 9:
        // Writes at least one blank, then stops at column 9, 17 and so on: column 8 takes one
        // blank, column 9 takes eight. From column 80 it stops in the full-row state.
        do put_char(' ');
        while ((column_ - 1) % 8 != 0);
        break;
    case 10:
    case 13:
        line_end();
        break;
    case 11:
        row_ = top_;
        column_ = 1;
        break;
    case 12:
        for (int row = top_; row <= bottom_; ++row) blank_row(row);
        row_ = top_;
        column_ = 1;
        break;
    case 28:
        // Past column 80 the cursor goes to column 1 of the next row if that row is in the window;
        // otherwise it stays put.
        if (column < columns) column_ = column + 1;
        else if (row_ + 1 >= top_ && row_ + 1 <= bottom_) row_ += 1, column_ = 1;
        break;
    case 29:
        if (column > 1) column_ = column - 1;
        else if (row_ - 1 >= top_ && row_ - 1 <= bottom_) row_ -= 1, column_ = columns;
        break;
    case 30:
        if (row_ - 1 >= top_ && row_ - 1 <= bottom_) row_ -= 1, column_ = column;
        break;
    case 31:
        if (row_ + 1 >= top_ && row_ + 1 <= bottom_) row_ += 1, column_ = column;
        break;
    }
}

void Screen::write(std::string_view text) {
    // At column 71 there is room for 10, so 11 bytes start on a new line. Control bytes count
    // towards the size too, and at column 1 no line end is made.
    int left = column_ == full_row ? 0 : columns - column_ + 1;
    bool too_long = text.size() >= 256 || static_cast<int>(text.size()) > left;
    if (!text.empty() && too_long && column_ != 1) line_end();
    for (char c : text) {
        auto ch = static_cast<std::uint8_t>(c);
        bool acts = ch == 7 || ch == 9 || ch == 10 || ch == 11 || ch == 12 || ch == 13 || (ch >= 28 && ch <= 31);
        if (acts) control(ch);
        else put_char(ch);
    }
}

void Screen::write_plain(std::string_view text) {
    auto next_row = [this] {
        if (row_ == rows) scroll(1, rows);
        else ++row_;
    };
    for (char c : text) {
        auto ch = static_cast<std::uint8_t>(c);
        if (ch == '\r') {
            column_ = 1;
            plain_wrap_pending_ = false;
        } else if (ch == '\n') {
            next_row();
            plain_wrap_pending_ = false;
        } else if (ch == 7) {
            ++bells_;
        } else {
            // Both marks of a full row are honoured, as an earlier write may have left column 81.
            if (plain_wrap_pending_ || column_ == full_row) {
                column_ = 1;
                next_row();
                plain_wrap_pending_ = false;
            }
            Cell cell = blank();
            cell.ch = ch;
            cells_[row_ - 1][column_ - 1] = cell;
            if (column_ == columns) plain_wrap_pending_ = true;
            else ++column_;
        }
    }
}

void Screen::place_cursor(int row, int column) {
    row_ = row;
    column_ = column;
    plain_wrap_pending_ = false;
}

int Screen::take_bells() {
    int bells = bells_;
    bells_ = 0;
    return bells;
}

Text number_text(long number) {
    Text text = number < 0 ? "-" : " ";
    // Negated as unsigned, because the lowest long has no positive counterpart.
    unsigned long magnitude = number < 0 ? 0UL - static_cast<unsigned long>(number) : static_cast<unsigned long>(number);
    text += std::to_string(magnitude);
    text += ' ';
    return text;
}

}  // namespace kelu
