// kelu --change-password NAME: one document of the current folder sealed under a new
// password in place of its old one, on the terminal's line, without the full screen.
// The passwords come from the terminal alone, each read as the screen reads one.
#pragma once

#include <string>

#include "console/settings.h"

namespace kelu {

// The exit statuses of a change; none but the first leaves the document changed.
inline constexpr int change_done = 0;
// Any other failure: no terminal, Ctrl+C, a hang-up, a cipher command or the disk failing.
inline constexpr int change_failed = 1;
inline constexpr int change_not_deciphered = 3;  // a wrong password or a damaged file
inline constexpr int change_no_document = 4;     // a bad name, or no document under it
inline constexpr int change_name_held = 5;       // another run writes it, or a new one's lines wait
inline constexpr int change_not_writable = 6;    // the folder may not be written

// The name as the command line gives it (UTF-8), as A takes one: without ".dir".
int change_password(const std::string& name, const Settings& settings);

}  // namespace kelu
