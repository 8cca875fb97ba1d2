/*
 * Reads a password and has it confirmed, looping until two entries agree. The caller asks for the
 * first entry itself, then passes it to confirm_password() along with its own step recorder, rows
 * and step numbers, so one loop serves different screens.
 */
#include "frame/password_prompts.h"

namespace kelu {

namespace {

// Blanks a row in the current colours.
void clear_row(Console& console, int row) {
    console.move_cursor(row, 1);
    console.write_text(console.blanks(80));
}

}  // namespace

Text read_password(Console& console, const Text& prompt) {
    console.write_text(prompt);
    // Dropped after the prompt is written, not before, so keys typed while it was being drawn do
    // not count either.
    console.drop_typed_ahead();
    return console.read_line(Text{}, true);
}

void confirm_password(Console& console, const Steps& step, const Confirmation& at, Secret& password) {
    for (;;) {
        step(at.confirm_step);
        console.move_cursor(at.confirm_row, 1);
        Secret confirmation;
        confirmation = read_password(console, console.text("Confirme a senha: "));
        step(at.compare_step);
        if (confirmation == password) break;
        step(at.differ_step);
        console.beep();
        console.move_cursor(at.message_row, 1);
        // The message stays up while both entries are typed again; only the clearing after the
        // loop removes it.
        console.write_text(console.text("As senhas diferem; digite de novo."));
        step(at.clear_step);
        clear_row(console, at.password_row);
        clear_row(console, at.confirm_row);
        console.move_cursor(at.password_row, 1);
        step(at.password_step);
        // Replaces the caller's password, so the next round compares against the new entry: after
        // "abc" and "abd" differ, neither is kept.
        password = read_password(console, console.text("Digite a senha: "));
    }
    step(at.done_step);
    // Done even when the first confirmation matched, so the cursor ends in the same place either
    // way.
    clear_row(console, at.message_row);
    console.move_cursor(at.message_row, 1);
}

}  // namespace kelu
