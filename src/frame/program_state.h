// The state every command shares for the whole run.
#pragma once

#include "base/secrets/secret.h"
#include "console/model/lines/line_store.h"

namespace kelu {

struct ProgramState {
    explicit ProgramState(TextStore& store) : typed_lines(store), document_lines(store), help_lines(store) {}

    long line_count = 0;
    long page_count = 0;
    long read_count = 0;
    Text new_name;
    Text open_name;
    Secret password;
    // The document opened last was found plain: its return seals it under the password.
    bool found_plain = false;
    LineStore typed_lines;
    LineStore document_lines;
    LineStore help_lines;
};

}  // namespace kelu
