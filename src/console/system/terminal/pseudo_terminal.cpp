/*
 * Opens a terminal pair at the given size, then adjusts its descriptors and modes.
 */
#include "console/system/terminal/pseudo_terminal.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace kelu {

PseudoTerminal open_pseudo_terminal(int rows, int columns) {
    PseudoTerminal terminal;
    int master_fd, slave_fd;
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (::openpty(&master_fd, &slave_fd, nullptr, nullptr, &size) < 0) {
        terminal.error = errno;
        return terminal;
    }
    // Owned from here on, so both descriptors close with the returned object. Only the master
    // becomes nonblocking; the command's reads and writes wait as usual.
    terminal.master.reset(master_fd);
    terminal.slave.reset(slave_fd);
    ::fcntl(master_fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(master_fd, F_SETFL, ::fcntl(master_fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(slave_fd, F_SETFD, FD_CLOEXEC);
    termios modes;
    if (::tcgetattr(slave_fd, &modes) == 0) {
        // With IUTF8, erasing in line mode removes a whole multibyte character, not just its last
        // byte.
        modes.c_iflag |= IUTF8;
        modes.c_cc[VSUSP] = _POSIX_VDISABLE;
        ::tcsetattr(slave_fd, TCSANOW, &modes);
    }
    return terminal;
}

}  // namespace kelu
