// The paged viewer: every item of file 2 goes into the store and onto the screen,
// 17 lines a page, with a prompt to turn each page and a limit of 29 pages.
#include "reading/view_pages.h"

#include "console/model/lines/view_keeper.h"
#include "frame/frame.h"
#include "frame/steps.h"

namespace kelu {

namespace {

constexpr int file_number = 2;
constexpr long page_limit = 29;
// What the console keeps of a deciphered document is what these pages show.
static_assert(lines_per_page * (page_limit - 1) == viewer_reach);
// After each line: short, so a full page comes up in about half a second, and long
// enough that the lines are seen coming one by one.
constexpr Millis line_pause{30};

void write_page_header(Console& console, long page_count) {
    console.move_cursor(2, 1);
    console.set_colors(2, 1);
    console.write_text(console.text("Página = "));
    console.write_number(page_count);
}

void change_page(Console& console, ProgramState& state) {
    const Steps step(console, routine_view_pages);
    step(0x551);
    console.write_line(Text{});
    step(0x552);
    console.read_item(console.text("Pressione ENTER para continuar ..."), true);
    step(0x553);
    console.clear_screen();
    step(0x554);
    state.page_count += 1;
    step(0x555);
    write_page_header(console, state.page_count);
    step(0x556);
    console.set_colors(15, 1);
}

}  // namespace

void view_pages(Console& console, ProgramState& state, LineStore& store) {
    const Steps step(console, routine_view_pages);
    step(1);
    draw_frame(console, Frame::viewing_frame, state.open_name);
    step(2);
    state.page_count = 1;
    step(3);
    write_page_header(console, state.page_count);
    console.write_line(Text{});
    step(4);
    console.set_colors(15, 1);

    bool limit_reached = false;
    for (;;) {
        step(5);
        if (console.at_end_of_file(file_number)) break;
        step(0x51);
        state.line_count += 1;
        step(0x52);
        if (state.page_count == page_limit) {
            console.write_line(console.text("Linha de limite do programa"));
            console.beep();
            limit_reached = true;
            break;
        }
        step(0x53);
        store.set(state.line_count, console.read_file_item(file_number));
        step(0x54);
        console.set_colors(2, 1);
        step(0x55);
        if (state.line_count % lines_per_page == 0) change_page(console, state);
        step(0x56);
        console.set_colors(15, 1);
        step(0x57);
        console.write_line(store.get(state.line_count));
        step(0x58);
        console.delay(line_pause);
    }

    step(6);
    state.read_count = limit_reached ? state.line_count - 1 : state.line_count;
    step(7);
    console.write_line(Text{});
    step(8);
    console.move_cursor(1, 1);
}

}  // namespace kelu
