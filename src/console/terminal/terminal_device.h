// The device of a real terminal, on ncursesw.
#pragma once

#include <memory>
#include <string>

#include "console/model/device.h"

namespace kelu {

// Opens the terminal (the controlling terminal when output is redirected), showing and
// typing the code page; null with
// a message on standard error when there is none. The message that refuses a terminal
// names TERM as the run was given it.
std::unique_ptr<Device> open_terminal_device(const std::string& term_name, CodePage code_page = CodePage::cp437);

}  // namespace kelu
