/*
 * Thin wrappers over the terminal calls that turn a failed query into an empty result.
 */
#include "console/system/terminal/terminal_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace kelu {

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

std::optional<termios> terminal_modes(int fd) {
    termios modes{};
    if (::tcgetattr(fd, &modes) != 0) return std::nullopt;
    return modes;
}

void set_terminal_modes(int fd, const termios& modes) { ::tcsetattr(fd, TCSANOW, &modes); }

// Reads the modes, clears one bit and writes them back, so other settings stay; a descriptor that
// is no terminal is left alone.
void keys_not_flow_control(int fd) {
    std::optional<termios> modes = terminal_modes(fd);
    if (!modes) return;
    modes->c_iflag &= ~static_cast<tcflag_t>(IXON);
    set_terminal_modes(fd, *modes);
}

std::optional<WindowSize> window_size(int fd) {
    winsize size{};
    // A terminal whose size was never set reports zeros, so 0 rows by 80 columns counts as no
    // size.
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return std::nullopt;
    return WindowSize{size.ws_row, size.ws_col};
}

}  // namespace kelu
