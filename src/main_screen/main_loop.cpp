#include "main_screen/main_loop.h"

#include "frame/frame.h"
#include "frame/steps.h"
#include "reading/open_document.h"
#include "reading/show_help.h"
#include "writing/new_document.h"

namespace kelu {

namespace {

// A command starts with its letter highlighted and the colours 15 on 1.
void enter_command(Console& console, char letter) {
    highlight_hotkey(console, letter);
    console.set_colors(15, 1);
}

// Steps 2 to 7: takes keys until one starts a command, and runs it. Returns when
// the command has finished, for the screen to be drawn anew.
void run_next_command(Console& console, ProgramState& state) {
    const Steps step(console, routine_main_screen);
    for (;;) {
        step(2);
        Text key = console.poll_key();
        if (key.empty()) {
            // Nothing pending: sleep until a key comes rather than poll again at once.
            console.wait_for_key();
            continue;
        }
        step(3);
        if (key == "N" || key == "n") {
            enter_command(console, 'N');
            new_document(console, state);
            return;
        }
        step(4);
        if (key == "A" || key == "a") {
            enter_command(console, 'A');
            open_document(console, state);
            return;
        }
        step(5);
        if (key == "R" || key == "r") {
            enter_command(console, 'r');
            farewell(console);
        }
        step(6);
        if (key == "?" || key == "/") {
            enter_command(console, '?');
            show_help(console, state);
            return;
        }
        step(7);
    }
}

}  // namespace

void main_screen(Console& console, ProgramState& state) {
    const Steps step(console, routine_main_screen);
    for (;;) {
        step(1);
        draw_frame(console, Frame::start_frame);
        run_next_command(console, state);
    }
}

void farewell(Console& console) {
    const Steps step(console, routine_farewell);
    step(1);
    console.set_colors(14, 1);
    step(2);
    console.move_cursor(15, 4);
    step(3);
    console.write_line("Tchau! Muito obrigado por me utilizar!");
    step(4);
    console.pause(3);
    step(5);
    console.clear_screen();
    step(6);
    console.end_program();
}

int run_kelu(Console& console) {
    ProgramState state(console.store());
    try {
        main_screen(console, state);
    } catch (const KeluError& error) {
        return console.fatal_report(error);
    } catch (const ProgramEnd&) {
        return 0;
    } catch (const std::exception& failure) {
        // Lack of memory or any other failure ends the run the same way.
        return console.fatal_report(failure);
    }
}

}  // namespace kelu
