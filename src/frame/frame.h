// The frame every screen is drawn in: the grey menu bar on row 1, the blue work area
// on rows 2 to 23 and the title field at row 2, column 35. Drawn through the console
// operations only; what a piece leaves (colours, cursor) is what the next step gets.
#pragma once

#include <string_view>

#include "console/console.h"

namespace kelu {

enum class Frame { start_frame, writing_frame, viewing_frame, choice_frame, confirm_frame };

// The hotkey letters of the menu bar, in column order.
inline constexpr std::string_view all_hotkeys = "NAIr?";

void draw_menu_bar(Console& console);
// Recolours the given letters (any of "NAIr?") to red on grey, in column order.
void mark_hotkeys(Console& console, std::string_view letters);
// Recolours one letter to red on green: its command was chosen.
void highlight_hotkey(Console& console, char letter);
void fill_work_area(Console& console);
// " Sem Título ", or the first 9 characters of the name followed by ".dir".
void show_title(Console& console);
void show_title(Console& console, const Text& name);

// Draws a variant; the name is the one its title shows (unused by start_frame).
void draw_frame(Console& console, Frame frame, const Text& name = {});

}  // namespace kelu
