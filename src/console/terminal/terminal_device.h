// The device of a real terminal, on ncursesw.
#pragma once

#include <memory>

#include "console/model/device.h"

namespace kelu {

// Opens the terminal (the controlling terminal when output is redirected); null with
// a message on standard error when there is none.
std::unique_ptr<Device> open_terminal_device();

}  // namespace kelu
