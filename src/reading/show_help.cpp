// The command behind "?" and "/": help.dir shown in the viewer and offered for
// printing. It is a plain file, so it is never unsealed or sealed.
#include "reading/show_help.h"

#include "console/model/document_file.h"
#include "frame/steps.h"
#include "reading/print_or_return.h"
#include "reading/view_pages.h"

namespace kelu {

void show_help(Console& console, ProgramState& state) {
    const Steps step(console, routine_show_help);
    step(1);
    console.set_colors(15, 1);
    step(2);
    console.move_cursor(5, 5);
    step(3);
    state.open_name = "help";
    step(4);
    console.write_line(Text{});
    console.write_line(Text{});
    step(5);
    console.open_for_reading(console.join(state.open_name, document_suffix), 2);
    step(6);
    view_pages(console, state, state.help_lines);
    step(7);
    print_or_return(console, state, state.help_lines, false);
}

}  // namespace kelu
