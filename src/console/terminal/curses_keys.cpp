/*
 * Translates curses key numbers into the program's own key codes, by a table for named keys and by
 * arithmetic for function keys. Anything else, plain characters included, comes out as unknown.
 */
#include "console/terminal/curses_keys.h"

#include <curses.h>

#include "console/model/keys/key_decoder.h"

namespace kelu {

std::uint32_t curses_key_code(int curses_key) {
    namespace k = key_codes;
    switch (curses_key) {
    case KEY_ENTER: return k::enter;
    case KEY_BACKSPACE: return k::backspace;
    case KEY_BTAB: return k::shift_tab;
    case KEY_UP: return k::up;
    case KEY_DOWN: return k::down;
    case KEY_LEFT: return k::left;
    case KEY_RIGHT: return k::right;
    // The keypad corners count as the keys printed there: A1 is upper left, C1 lower left, A3
    // upper right and C3 lower right.
    case KEY_HOME: case KEY_A1: case KEY_FIND: return k::home;
    case KEY_END: case KEY_C1: case KEY_SELECT: return k::end;
    case KEY_PPAGE: case KEY_A3: return k::page_up;
    case KEY_NPAGE: case KEY_C3: return k::page_down;
    case KEY_IC: return k::ins;
    case KEY_DC: return k::del;
    // Curses has no shifted up or down; terminals commonly report them as scroll keys.
    case KEY_SR: return k::shift_up;
    case KEY_SF: return k::shift_down;
    case KEY_SLEFT: return k::shift_left;
    case KEY_SRIGHT: return k::shift_right;
    case KEY_SHOME: return k::shift_home;
    case KEY_SEND: return k::shift_end;
    case KEY_SPREVIOUS: return k::shift_page_up;
    case KEY_SNEXT: return k::shift_page_down;
    case KEY_SIC: return k::shift_ins;
    case KEY_SDC: return k::shift_del;
    default: break;
    }
    // KEY_F(5) becomes f1 + 4, which relies on consecutive codes from f1; KEY_F(0) lies below the
    // range and stays unknown.
    if (curses_key >= KEY_F(1) && curses_key < KEY_F(1) + static_cast<int>(k::function_keys))
        return k::f1 + static_cast<std::uint32_t>(curses_key - KEY_F(1));
    return k::unknown;
}

}  // namespace kelu
