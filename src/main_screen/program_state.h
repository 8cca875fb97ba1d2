// The state every command shares for the whole run.
#pragma once

#include "console/model/line_store.h"
#include "base/secret.h"

namespace kelu {

struct ProgramState {
    explicit ProgramState(TextStore& store) : typed_lines(store), document_lines(store), help_lines(store) {}

    long line_count = 0;
    long page_count = 0;
    long read_count = 0;
    Text new_name;
    Text open_name;
    Secret password;
    LineStore typed_lines;
    LineStore document_lines;
    LineStore help_lines;
};

// The routine numbers of the report's place: each logic routine has one, and its
// numbered steps are the second half of the place.
enum Routine : std::uint16_t {
    routine_main_screen = 0x0010,
    routine_farewell = 0x0011,
    routine_frame = 0x0012,
    routine_new_document = 0x0020,
    routine_open_document = 0x0030,
    routine_view_pages = 0x0031,
    routine_print_or_return = 0x0032,
    routine_show_help = 0x0033,
    routine_listing_menu = 0x0040,
};

}  // namespace kelu
