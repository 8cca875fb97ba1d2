// The terminal the program runs on, as a line: whether a descriptor is one, its modes
// and its size.
#pragma once

#include <termios.h>

#include <optional>

namespace kelu {

bool is_terminal(int fd);

// The terminal's modes, to be put back as they were; nothing when they cannot be read.
std::optional<termios> terminal_modes(int fd);
void set_terminal_modes(int fd, const termios& modes);

// Ctrl+S and Ctrl+Q reach the program as keys instead of stopping and starting output.
void keys_not_flow_control(int fd);

struct WindowSize {
    int rows, columns;
};
// The size the terminal says it has; nothing when it says none.
std::optional<WindowSize> window_size(int fd);

}  // namespace kelu
