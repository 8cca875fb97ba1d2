// The command behind "N": the user names a new document and types it line by line;
// each line goes to the file at once (it lies in memory and its sealed journal, never on
// disk in the clear). An end mark or the line limit ends the entry, and the file is
// sealed under a password typed twice without being shown.
#include "writing/new_document.h"

#include "base/text/cp437.h"
#include "console/model/document_file.h"
#include "frame/frame.h"
#include "frame/password_prompts.h"
#include "frame/steps.h"

namespace kelu {

namespace {

// The whole line must be one of these: every case form of the two letters.
bool is_end_mark(std::string_view line) { return line == "*PH*" || line == "*ph*" || line == "*Ph*" || line == "*pH*"; }

// page_count reaches this when line_count reaches 480, so a document holds at most 479 lines.
constexpr long page_limit = 24;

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
    state.new_name = console.read_item(console.text("Digite o nome do arquivo (exemplo - 010198) :  "), false);
    step(5);
    console.write_line(console.text(" OBS : o programa emitirá um BIP quando chegar na linha de limite."));
    step(6);
    console.pause(2);
    step(7);
    console.open_for_writing(console.join(state.new_name, document_suffix), 1);
    step(8);
    show_title(console, state.new_name);
    step(9);
    console.set_colors(15, 1);
    step(10);
    console.move_cursor(13, 10);
    console.write_line(console.text("Para terminar o documento, digite *PH* ."));
    // Where no key can be had for the journal, the user knows before the first line.
    if (!console.journal_keeps_lines()) {
        console.move_cursor(15, 10);
        console.write_line(console.text("Aviso: as linhas ficam só na memória até a senha;"));
        console.move_cursor(16, 10);
        console.write_line(console.text("se o KELU parar antes dela, elas se perdem."));
    }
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

    // Lines written out before a run ended come back as if typed again.
    for (LockedString& line : console.journaled_lines()) {
        step(36);
        state.line_count += 1;
        if (state.line_count % 20 == 0) state.page_count += 1;
        console.write_line(line);
        state.typed_lines.set(state.line_count, std::move(line));
    }
}

// Line entry, steps 15 to 19: each line typed goes to the file, until an end mark or
// the limit.
void enter_lines(Console& console, ProgramState& state) {
    const Steps step(console, routine_new_document);
    bool kept = console.journal_keeps_lines();
    for (;;) {
        step(15);
        state.line_count += 1;
        step(16);
        if (state.line_count % 20 == 0) state.page_count += 1;
        step(17);
        if (state.page_count == page_limit) {
            console.write_line(console.text("Linha de limite do programa"));
            console.beep();
            return;
        }
        step(18);
        state.typed_lines.set(state.line_count, console.read_line(Text{}, false));
        step(19);
        std::string_view line = state.typed_lines.get(state.line_count);
        if (is_end_mark(line)) return;
        console.write_file_line(1, line);
        // The journal's key went while the lines were typed: they stay in memory only now.
        if (kept && !console.journal_keeps_lines()) {
            console.write_below_window(console.text("Aviso: a chave do diário sumiu; as linhas ficam só na memória."));
            kept = false;
        }
    }
}

// Finishing, steps 20 to 35: the file closed, the password typed twice, the seal (and
// the typed lines wiped), and a key to go back to the main screen.
void finish(Console& console, ProgramState& state) {
    const Steps step(console, routine_new_document);
    step(20);
    console.clear_screen();
    step(21);
    console.write_line(Text{});
    step(22);
    console.close_file(1);

    // The password is asked twice, until the two entries are equal.
    step(23);
    state.password = read_password(console, console.text("Digite a senha: "));
    confirm_password(console, step, {5, 6, 7, 23, 24, 25, 26, 27, 28}, state.password);
    step(29);
    console.seal_document(state.new_name, state.password);
    step(37);
    state.typed_lines.wipe();
    step(30);
    console.write_line(Text{});
    step(31);
    console.write_line(console.text("                 Pressione qualquer tecla para voltar ao KELU"));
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
