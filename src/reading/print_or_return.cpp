// After the last page: "I" asks to confirm printing, "R" returns. On every way back
// file 2 is closed; an opened document's lines are wiped, and one that was found plain
// is sealed. A document opened sealed lies on disk as it was: nothing is sealed again.
#include "reading/print_or_return.h"

#include "frame/frame.h"
#include "frame/steps.h"

namespace kelu {

namespace {

constexpr int file_number = 2;

const char* const confirm_box[] = {
    "                  o KELU vai imprimir              ",
    " o arquivo , antes verifique se está tudo          ",
    " correto, impressora ligada, etc... Pressione A    ",
    " para imprimir ou B para cancelar e voltar ao KELU.",
};
constexpr int confirm_box_row = 10;
constexpr int confirm_box_column = 20;

// The next main screen is cleared in 15 on 0, so the cells its frame leaves turn black.
void return_path(Console& console, ProgramState& state, LineStore& store, bool document) {
    const Steps step(console, routine_print_or_return);
    console.set_colors(15, 0);
    step(0x61);
    console.close_file(file_number);
    step(0x62);
    if (document && state.found_plain) console.seal_document(state.open_name, state.password);
    step(0x64);
    if (document) store.wipe();
    step(0x63);
    state.line_count = 0;
}

// The next main screen is cleared in the box's 4 on 2, so those cells turn green.
void print_all(Console& console, ProgramState& state, LineStore& store, bool document) {
    const Steps step(console, routine_print_or_return);
    for (state.line_count = 1; state.line_count <= state.read_count; ++state.line_count) {
        step(0x71);
        console.print_line(store.get(state.line_count));
    }
    step(0x72);
    console.write_line(Text{});
    console.write_line(Text{});
    step(0x73);
    console.close_file(file_number);
    step(0x74);
    if (document && state.found_plain) console.seal_document(state.open_name, state.password);
    step(0x78);
    if (document) store.wipe();
    step(0x75);
    console.write_line(Text{});
    step(0x76);
    console.read_item(console.text("OK - Pressione uma tecla para retornar ao KELU."), true);
    step(0x77);
    state.line_count = 0;
}

}  // namespace

void print_or_return(Console& console, ProgramState& state, LineStore& store, bool document) {
    const Steps step(console, routine_print_or_return);
    step(1);
    draw_frame(console, Frame::choice_frame, state.open_name);
    for (;;) {
        step(2);
        Text key = console.poll_key();
        if (key == "I" || key == "i") break;
        if (key == "R" || key == "r") return return_path(console, state, store, document);
        if (key.empty()) console.wait_for_key();
    }

    step(3);
    draw_frame(console, Frame::confirm_frame, state.open_name);
    for (int i = 0; i < 4; ++i) {
        step(4);
        console.move_cursor(confirm_box_row + i, confirm_box_column);
        console.write_line(console.text(confirm_box[i]));
    }
    for (;;) {
        step(5);
        Text key = console.poll_key();
        if (key == "A" || key == "a") break;
        if (key == "B" || key == "b") return return_path(console, state, store, document);
        if (key.empty()) console.wait_for_key();
    }
    print_all(console, state, store, document);
}

}  // namespace kelu
