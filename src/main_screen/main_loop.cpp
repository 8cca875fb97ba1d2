// Placeholder until the main screen is built.
#include "main_screen/main_loop.h"

namespace kelu {

void main_screen(Console& console, ProgramState&) {
    for (;;) {
        console.step({routine_main_screen, 2});
        if (console.poll_key().empty()) console.wait_for_key();
    }
}

void farewell(Console& console) { console.end_program(); }

int run_kelu(Console& console) {
    ProgramState state(console.store());
    try {
        main_screen(console, state);
    } catch (const KeluError& error) {
        return console.fatal_report(error);
    } catch (const ProgramEnd&) {
        return 0;
    }
}

}  // namespace kelu
