// Strings of the open terminal's terminfo entry, parameters and padding applied,
// ready to write: for output that goes past ncurses (after it ends, on a crash).
#pragma once

#include <string>

namespace kelu {

// Empty when the terminal lacks the capability.
std::string terminfo(const char* name);
std::string terminfo(const char* name, int first);
std::string terminfo(const char* name, int first, int second);

// The terminal on fd can move the cursor and clear the screen; true for a terminal type
// that terminfo does not know (ncurses refuses that one itself).
bool draws_screens(int fd);

}  // namespace kelu
