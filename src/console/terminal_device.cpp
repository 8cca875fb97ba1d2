// Placeholder until the terminal device is built.
#include "console/terminal_device.h"

namespace kelu {

std::unique_ptr<Device> open_terminal_device() { return nullptr; }

}  // namespace kelu
