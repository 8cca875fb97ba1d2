/*
 * Paints the screen frame in layers through console calls: a grey bar with the menu words over it,
 * red hotkeys, a blue work area and a title. draw_frame() chooses the layers for a variant; the
 * choice variants skip the clear and the work area so that the page underneath remains. Colours
 * and cursor carry over from one piece to the next, which makes the order of calls part of the
 * result.
 */
#include "main_screen/frame.h"

#include "main_screen/program_state.h"

namespace kelu {

namespace {

// Columns are counted from 1 and must agree with hotkey_column(): two blanks put N in column 3,
// and the fourth letter of Sair falls in 54.
const Text menu_text = "  Novo          Abrir           Imprimir          Sair            Ajuda (?)";
const Text choice_line = " I - > Imprimir o documento        R - Retornar ao KELU.";
// Converted once at start-up, so that the accented letter is a single code page byte and fills one
// cell.
const Text untitled = cp437(" Sem Título ");
constexpr int menu_bar_cells = 79;
constexpr int work_area_cells = 22 * 80;
constexpr int title_column = 35;
constexpr int title_field_cells = 11;
constexpr int shown_name_length = 9;

// Each piece has its own block of step numbers in the frame's routine.
enum Piece : std::uint16_t {
    // Blocks lie 16 apart, so a piece's step numbers must stay below 16 or they would run into the
    // next block.
    piece_menu_bar = 0x10,
    piece_hotkeys = 0x20,
    piece_highlight = 0x30,
    piece_work_area = 0x40,
    piece_title = 0x50,
    piece_frame = 0x60,
};

void step(Console& console, Piece piece, int n) {
    // The piece's block plus n makes the step number: step 4 of the title is 0x50 + 4 = 0x54.
    console.step({routine_frame, static_cast<std::uint16_t>(piece + n)});
}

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
    // Also catches letters that have no case above, so callers should pass only those in the menu.
    default:
        return 74;  // '?'
    }
}

void clear(Console& console) {
    step(console, piece_frame, 0);
    console.clear_screen();
}

// The choice line drawn over the last page, then the "I" marked last of all.
void draw_choice(Console& console, const Text& name) {
    step(console, piece_frame, 1);
    // Needed because draw_menu_bar() writes its bar from the current cursor position and moves to
    // the corner only afterwards.
    console.move_cursor(1, 1);
    draw_menu_bar(console);
    show_title(console, name);
    step(console, piece_frame, 2);
    console.set_colors(15, 1);
    step(console, piece_frame, 3);
    console.move_cursor(20, 12);
    step(console, piece_frame, 4);
    console.write_line(choice_line);
    mark_hotkeys(console, "I");
}

}  // namespace

void draw_menu_bar(Console& console) {
    step(console, piece_menu_bar, 1);
    console.set_colors(7, 7);
    step(console, piece_menu_bar, 2);
    // The U's are invisible, grey on grey, and serve only to fill 79 cells. Black on grey is set
    // afterwards for the menu words.
    console.write_line(Text(menu_bar_cells, 'U'));
    step(console, piece_menu_bar, 3);
    console.set_colors(0, 7);
    step(console, piece_menu_bar, 4);
    console.move_cursor(1, 1);
    step(console, piece_menu_bar, 5);
    console.write_line(menu_text);
}

void mark_hotkeys(Console& console, std::string_view letters) {
    step(console, piece_hotkeys, 1);
    console.set_colors(4, 7);
    for (char letter : all_hotkeys) {
        // Letters not asked for keep the black on grey of the menu text, which is how the start
        // frame shows Imprimir without a red I.
        if (letters.find(letter) == std::string_view::npos) continue;
        step(console, piece_hotkeys, 2);
        console.move_cursor(1, hotkey_column(letter));
        console.write_line(Text(1, letter));
    }
}

void highlight_hotkey(Console& console, char letter) {
    step(console, piece_highlight, 1);
    // Only the background differs from mark_hotkeys(): green in place of grey. These colours stay
    // set on return.
    console.set_colors(4, 2);
    step(console, piece_highlight, 2);
    console.move_cursor(1, hotkey_column(letter));
    console.write_line(Text(1, letter));
}

void fill_work_area(Console& console) {
    step(console, piece_work_area, 1);
    console.set_colors(1, 1);
    step(console, piece_work_area, 2);
    console.move_cursor(2, 1);
    step(console, piece_work_area, 3);
    // One run of 1760 blanks fills 22 rows by wrapping from row to row, starting at row 2.
    console.write_line(console.blanks(work_area_cells));
}

void show_title(Console& console) {
    step(console, piece_title, 1);
    console.set_colors(4, 7);
    step(console, piece_title, 2);
    console.move_cursor(2, title_column);
    step(console, piece_title, 3);
    console.write_line(untitled);
}

void show_title(Console& console, const Text& name) {
    step(console, piece_title, 1);
    console.set_colors(4, 7);
    step(console, piece_title, 2);
    console.move_cursor(2, title_column);
    step(console, piece_title, 4);
    // Wipes 11 cells from column 35 before the name goes in, since the choice variants redraw the
    // title without clearing the screen.
    console.write_line(Text(title_field_cells, ' '));
    console.move_cursor(2, title_column);
    // Written without ending the line so that the ending follows directly: a name of ten letters
    // loses its last one before ".dir" is added.
    console.write_text(console.first_chars(name, shown_name_length));
    console.write_line(".dir");
}

void draw_frame(Console& console, Frame frame, const Text& name) {
    switch (frame) {
    case Frame::start_frame:
        clear(console);
        draw_menu_bar(console);
        mark_hotkeys(console, "NAr?");
        fill_work_area(console);
        show_title(console);
        step(console, piece_frame, 5);
        // Takes the cursor away from the title, where the last write left it, to the top corner.
        console.move_cursor(1, 1);
        break;
    case Frame::writing_frame:
        clear(console);
        draw_menu_bar(console);
        mark_hotkeys(console, all_hotkeys);
        fill_work_area(console);
        show_title(console, name);
        step(console, piece_frame, 6);
        // Must follow show_title(), which would otherwise leave its red on grey for the text that
        // comes next.
        console.set_colors(15, 1);
        break;
    // No hotkeys are marked in this variant, and the title's red on grey is still set when it
    // returns.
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
        // Draws over column 33 a second time; called before draw_choice(), it would be lost under
        // the new menu bar.
        highlight_hotkey(console, 'I');
        break;
    }
}

}  // namespace kelu
