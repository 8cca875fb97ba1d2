// The command behind "A": the name (or DIR for the listing menu), the password, the
// document deciphered into memory and shown, then printed or not. A document found
// plain is sealed on its return, under the password asked a second time.
#include "reading/open_document.h"

#include <algorithm>
#include <array>

#include "console/model/document_file.h"
#include "frame/password_prompts.h"
#include "frame/steps.h"
#include "listing/listing_menu.h"
#include "reading/print_or_return.h"
#include "reading/view_pages.h"

namespace kelu {

namespace {

// Exactly these six: "DIr" and "dIR" are document names.
bool is_dir_keyword(const Text& answer) {
    static const std::array<Text, 6> forms = {"DIR", "dir", "Dir", "dIr", "diR", "DiR"};
    return std::find(forms.begin(), forms.end(), answer) != forms.end();
}

}  // namespace

void open_document(Console& console, ProgramState& state) {
    const Steps step(console, routine_open_document);
    step(1);
    console.set_colors(15, 1);
    step(2);
    console.move_cursor(5, 5);
    step(3);
    state.open_name = console.read_item(console.text("Nome do arquivo à abrir (DIR para listar): "), false);
    step(4);
    if (is_dir_keyword(state.open_name)) return listing_menu(console, state);
    step(5);
    state.password = read_password(console, console.text("Digite a senha: "));
    step(6);
    state.found_plain = console.unseal_document(state.open_name, state.password) == DocumentFound::plain;
    if (state.found_plain) {
        step(0x61);
        console.write_line(console.text("Documento não cifrado: será cifrado com esta senha."));
        confirm_password(console, step, {6, 8, 9, 0x66, 0x62, 0x63, 0x64, 0x65, 0x67}, state.password);
    }
    step(7);
    console.write_line(Text{});
    console.write_line(Text{});
    step(8);
    console.open_for_reading(console.join(state.open_name, document_suffix), 2);
    step(9);
    view_pages(console, state, state.document_lines);
    print_or_return(console, state, state.document_lines, true);
}

}  // namespace kelu
