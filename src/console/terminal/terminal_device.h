// The device of a real terminal, on ncursesw.
#pragma once

#include <memory>
#include <string>

#include "console/model/device.h"

namespace kelu {

// What the terminal shows once the program is done with it: its last screen written again
// on the shell's screen, or nothing of it, so that no line of a document stays in the
// terminal's scrollback (the shell's screen as it was; a terminal without an alternate
// screen is cleared).
enum class LastScreen { kept, left_behind };

// Opens the terminal (the controlling terminal when output is redirected), showing and
// typing the code page; null with a message on standard error when there is none. The
// message that refuses a terminal names TERM as the run was given it.
std::unique_ptr<Device> open_terminal_device(const std::string& term_name, CodePage code_page, LastScreen last);

}  // namespace kelu
