// The command behind "?" and "/": help.dir shown in the viewer and offered for
// printing. It is a plain file, so it is never unsealed or sealed.
#include "reading/show_help.h"

#include "reading/print_or_return.h"
#include "reading/view_pages.h"

namespace kelu {

void show_help(Console& console, ProgramState& state) {
    console.step({routine_show_help, 1});
    console.set_colors(15, 1);
    console.step({routine_show_help, 2});
    console.move_cursor(5, 5);
    console.step({routine_show_help, 3});
    state.open_name = "help";
    console.step({routine_show_help, 4});
    console.write_line(Text{});
    console.write_line(Text{});
    console.step({routine_show_help, 5});
    console.open_for_reading(console.join(state.open_name, ".dir"), 2);
    console.step({routine_show_help, 6});
    view_pages(console, state, state.help_lines);
    console.step({routine_show_help, 7});
    print_or_return(console, state, state.help_lines, false);
}

}  // namespace kelu
