// The places of the logic's steps, all in one list, and the one way to write a step.
//
// A place is a routine's number and a step number; the fatal report shows it as
// "0031:0551". A step's number is its own number among the routine's steps; the
// sub-steps of step k are 0xk1, 0xk2 and on, and theirs 0xk11 and on, one hex digit a
// level (the first sub-step of view_pages' step 0x55 is 0x551). A routine with
// sub-steps has fewer than 16 steps, so no two places meet. The frame's pieces are the
// frame routine's steps 1 to 6, and their own steps its sub-steps: the menu bar's step
// 2 is 0x12, and the clear that begins a frame variant 0x60. A number, once shown,
// stays with its step.
#pragma once

#include <cstdint>

#include "console/console.h"

namespace kelu {

enum Routine : std::uint16_t {
    routine_main_screen = 0x0010,
    routine_farewell = 0x0011,
    routine_frame = 0x0012,
    routine_new_document = 0x0020,
    routine_open_document = 0x0030,
    routine_view_pages = 0x0031,
    routine_print_or_return = 0x0032,
    routine_show_help = 0x0033,
    routine_listing_menu = 0x0040,
    routine_find_text = 0x0050,
};

// The step blocks of the frame's pieces in routine_frame.
enum FramePiece : std::uint16_t {
    piece_menu_bar = 0x10,
    piece_hotkeys = 0x20,
    piece_highlight = 0x30,
    piece_work_area = 0x40,
    piece_title = 0x50,
    piece_frame = 0x60,  // the frame variants themselves
};

// step(n) records that the logic is at step n of the routine (of the piece's block,
// for a frame piece) and acts on a break request.
class Steps {
public:
    Steps(Console& console, Routine routine, std::uint16_t block = 0)
        : console_(console), routine_(routine), block_(block) {}

    void operator()(std::uint16_t n) const { console_.step({routine_, static_cast<std::uint16_t>(block_ + n)}); }

private:
    Console& console_;
    Routine routine_;
    std::uint16_t block_;
};

}  // namespace kelu
