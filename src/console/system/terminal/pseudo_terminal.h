// A new pseudo-terminal for a command: the master side for this program, not blocking,
// and the other side for the command, both closed on exec. The command's side reads
// UTF-8 and has no suspend key: a command stopped by Ctrl+Z would never end.
#pragma once

#include "console/system/files/unique_fd.h"

namespace kelu {

struct PseudoTerminal {
    UniqueFd master, slave;
    int error = 0;  // the failing call's errno, when it could not be made
    explicit operator bool() const { return static_cast<bool>(master); }
};

PseudoTerminal open_pseudo_terminal(int rows, int columns);

}  // namespace kelu
