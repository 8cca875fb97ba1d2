/*
 * Draws the fixed parts of the screen: the menu bar on row 1, the title on row 2 and the coloured
 * work area. draw_frame chooses the pieces for each Frame, and their order matters because later
 * pieces are painted over earlier ones. The hotkeys go over the menu text, and the title goes over
 * the work area, whose fill also starts on row 2. The choice and confirm frames skip the clearing
 * and the fill, so the page beneath stays visible.
 */
#include "frame/frame.h"

#include "console/model/document_file.h"
#include "frame/steps.h"

namespace kelu {

namespace {

const Text menu_text = "  Novo          Abrir           Imprimir          Sair            Ajuda (?)";
const Text choice_line = " I - > Imprimir o documento        R - Retornar ao KELU.";
const char* const untitled = " Sem Título ";
constexpr int menu_bar_cells = 79;
// Written from row 2, column 1, these 1760 cells cover rows 2 to 23.
constexpr int work_area_cells = 22 * 80;
constexpr int title_column = 35;
constexpr int title_field_cells = 11;
constexpr int shown_name_length = 9;

// Columns count from 1 and must match menu_text: two blanks put N at 3, and r is the last letter
// of Sair, at 54. A letter without a case lands on the question mark.
int hotkey_column(char letter) {
    switch (letter) {
    case 'N':
        return 3;
    case 'A':
        return 17;
    case 'I':
        return 33;
    case 'r':
        return 54;
    default:
        return 74;  // '?'
    }
}

void clear(Console& console) {
    const Steps step(console, routine_frame, piece_frame);
    step(0);
    console.clear_screen();
}

// The choice line drawn over the last page, then the "I" marked last of all.
void draw_choice(Console& console, const Text& name) {
    const Steps step(console, routine_frame, piece_frame);
    step(1);
    console.move_cursor(1, 1);
    draw_menu_bar(console);
    show_title(console, name);
    step(2);
    console.set_colors(15, 1);
    step(3);
    console.move_cursor(20, 12);
    step(4);
    console.write_line(choice_line);
    mark_hotkeys(console, "I");
}

}  // namespace

void draw_menu_bar(Console& console) {
    const Steps step(console, routine_frame, piece_menu_bar);
    step(1);
    // Equal foreground and background hide the U's, leaving a plain bar. The menu text fills 75 of
    // its 79 cells, and the last four keep the bar's colour.
    console.set_colors(7, 7);
    step(2);
    console.write_line(Text(menu_bar_cells, 'U'));
    step(3);
    console.set_colors(0, 7);
    step(4);
    console.move_cursor(1, 1);
    step(5);
    console.write_line(menu_text);
}

void mark_hotkeys(Console& console, std::string_view letters) {
    const Steps step(console, routine_frame, piece_hotkeys);
    step(1);
    console.set_colors(4, 7);
    // The order of all_hotkeys decides which is drawn last, not the order of the argument; a
    // letter outside all_hotkeys is ignored.
    for (char letter : all_hotkeys) {
        if (letters.find(letter) == std::string_view::npos) continue;
        step(2);
        console.move_cursor(1, hotkey_column(letter));
        console.write_line(Text(1, letter));
    }
}

void highlight_hotkey(Console& console, char letter) {
    const Steps step(console, routine_frame, piece_highlight);
    step(1);
    // Only the background differs from mark_hotkeys, so the same letter is redrawn in place and
    // stands out from the bar.
    console.set_colors(4, 2);
    step(2);
    console.move_cursor(1, hotkey_column(letter));
    console.write_line(Text(1, letter));
}

void fill_work_area(Console& console) {
    const Steps step(console, routine_frame, piece_work_area);
    step(1);
    console.set_colors(1, 1);
    step(2);
    console.move_cursor(2, 1);
    step(3);
    console.write_line(console.blanks(work_area_cells));
}

void show_title(Console& console) {
    const Steps step(console, routine_frame, piece_title);
    step(1);
    console.set_colors(4, 7);
    step(2);
    console.move_cursor(2, title_column);
    step(3);
    console.write_line(console.text(untitled));
}

void show_title(Console& console, const Text& name) {
    const Steps step(console, routine_frame, piece_title);
    step(1);
    console.set_colors(4, 7);
    step(2);
    console.move_cursor(2, title_column);
    step(4);
    // Blanks the field first, because the choice frames draw over an existing screen and a shorter
    // name would leave the old title's end. The cursor must then go back to the field's start.
    console.write_line(Text(title_field_cells, ' '));
    console.move_cursor(2, title_column);
    // A longer name is cut to its first 9 characters before the suffix follows.
    console.write_text(console.first_chars(name, shown_name_length));
    console.write_line(document_suffix);
}

void draw_frame(Console& console, Frame frame, const Text& name) {
    const Steps step(console, routine_frame, piece_frame);
    switch (frame) {
    case Frame::start_frame:
        clear(console);
        draw_menu_bar(console);
        mark_hotkeys(console, "NAr?");
        fill_work_area(console);
        show_title(console);
        step(5);
        console.move_cursor(1, 1);
        break;
    case Frame::writing_frame:
        clear(console);
        draw_menu_bar(console);
        mark_hotkeys(console, all_hotkeys);
        fill_work_area(console);
        show_title(console, name);
        step(6);
        console.set_colors(15, 1);
        break;
    case Frame::viewing_frame:
        clear(console);
        draw_menu_bar(console);
        fill_work_area(console);
        show_title(console, name);
        break;
    case Frame::choice_frame:
        draw_choice(console, name);
        break;
    case Frame::confirm_frame:
        draw_choice(console, name);
        highlight_hotkey(console, 'I');
        break;
    }
}

}  // namespace kelu
