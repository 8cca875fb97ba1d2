// The command behind "N": the user names a new document and types it line by line;
// each line goes to the file at once. An end mark or the line limit ends the entry,
// and the file is sealed under a password typed twice without being shown.
#include "writing/new_document.h"

#include "base/cp437.h"
#include "frame/frame.h"
#include "frame/steps.h"

namespace kelu {

namespace {

// The whole line must be one of these: every case form of the two letters.
bool is_end_mark(const Text& line) { return line == "*PH*" || line == "*ph*" || line == "*Ph*" || line == "*pH*"; }

// page_count reaches this when line_count reaches 480, so a document holds at most 479 lines.
constexpr long page_limit = 24;

// The password is only what is typed after its prompt shows: keys typed ahead, and the
// rest of a paste under way (the lines past the limit), are dropped. Nothing of it shows.
Text read_password(Console& console, const Text& prompt) {
    console.write_text(prompt);
    console.drop_typed_ahead();
    return console.read_line(Text{}, true);
}

// Blanks a row of the text window in the current colours.
void clear_row(Console& console, int row) {
    console.move_cursor(row, 1);
    console.write_text(console.blanks(80));
}

// Preparing, steps 1 to 14: the name, the notices, the file opened as file 1 and the
// writing frame drawn.
void prepare(Console& console, ProgramState& state) {
    const Steps step(console, routine_new_document);
    step(1);
    state.page_count = 0;
    step(2);
    console.set_colors(7, 1);
    step(3);
    console.move_cursor(10, 2);
    step(4);
    state.new_name = console.read_item(cp437("Digite o nome do arquivo (exemplo - 010198) :  "), false);
    step(5);
    console.write_line(cp437(" OBS : o programa emitirá um BIP quando chegar na linha de limite."));
    step(6);
    console.pause(2);
    step(7);
    console.open_for_writing(console.join(state.new_name, ".dir"), 1);
    step(8);
    show_title(console, state.new_name);
    step(9);
    console.set_colors(15, 1);
    step(10);
    console.move_cursor(13, 10);
    console.write_line(cp437("Para terminar o documento, digite *PH* ."));
    step(11);
    console.pause(3);
    step(12);
    draw_frame(console, Frame::writing_frame, state.new_name);
    step(13);
    console.set_text_window(4, 24);

    // Keys typed ahead: blanks are dropped, and so is the first key after them.
    for (;;) {
        step(14);
        if (console.poll_key() != " ") break;
    }
}

// Line entry, steps 15 to 19: each line typed goes to the file, until an end mark or
// the limit.
void enter_lines(Console& console, ProgramState& state) {
    const Steps step(console, routine_new_document);
    for (;;) {
        step(15);
        state.line_count += 1;
        step(16);
        if (state.line_count % 20 == 0) state.page_count += 1;
        step(17);
        if (state.page_count == page_limit) {
            console.write_line(cp437("Linha de limite do programa"));
            console.beep();
            return;
        }
        step(18);
        state.typed_lines.set(state.line_count, console.read_line(Text{}, false));
        step(19);
        const Text& line = state.typed_lines.get(state.line_count);
        if (is_end_mark(line)) return;
        console.write_file_line(1, line);
    }
}

// Finishing, steps 20 to 35: the file closed, the password typed twice, the seal, and
// a key to go back to the main screen.
void finish(Console& console, ProgramState& state) {
    const Steps step(console, routine_new_document);
    step(20);
    console.clear_screen();
    step(21);
    console.write_line(Text{});
    step(22);
    console.close_file(1);

    // The password is asked twice, until the two entries are equal.
    for (;;) {
        step(23);
        state.password = read_password(console, cp437("Digite a senha: "));
        step(24);
        Secret confirmation;
        confirmation = read_password(console, cp437("Confirme a senha: "));
        step(25);
        if (confirmation == state.password) break;
        step(26);
        console.beep();
        console.move_cursor(7, 1);
        console.write_text(cp437("As senhas diferem; digite de novo."));
        step(27);
        clear_row(console, 5);
        clear_row(console, 6);
        console.move_cursor(5, 1);
    }
    step(28);
    clear_row(console, 7);
    console.move_cursor(7, 1);
    step(29);
    console.seal_document(state.new_name, state.password);
    step(30);
    console.write_line(Text{});
    step(31);
    console.write_line(cp437("                 Pressione qualquer tecla para voltar ao KELU"));
    step(32);
    state.line_count = 0;
    step(33);
    console.reset_text_window();
    step(34);
    console.pause(0);
    step(35);
}

}  // namespace

void new_document(Console& console, ProgramState& state) {
    prepare(console, state);
    enter_lines(console, state);
    finish(console, state);
}

}  // namespace kelu
