// Process settings for the whole run: no core dumps (a password is in memory).
#pragma once

namespace kelu {

void guard_process();

// For a command whose output may meet a limit: a file-size limit or a reader that goes
// away makes a write fail instead of killing the process (SIGXFSZ and SIGPIPE ignored).
void writes_fail_instead_of_signals();

// The standard descriptors, and the lowest number a descriptor passed to a command has.
inline constexpr int standard_input = 0, standard_output = 1, standard_error = 2;

}  // namespace kelu
