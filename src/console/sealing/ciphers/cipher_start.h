// Starting C or D: the password on descriptor 3 through a pipe of its own, the output on
// a pipe read here, and the input from a descriptor given or a pipe written here; the two
// pipes kept here are non-blocking.
#pragma once

#include "base/secrets/secret.h"
#include "console/run/command_search.h"
#include "console/system/files/unique_fd.h"
#include "console/system/processes/child_process.h"

namespace kelu {

// input_fd < 0: the input is the pipe whose write end is given back in input. A failure
// ends with "Out of memory" where the system lacked room, else "Illegal function call".
void start_cipher(const CommandLine& line, const Secret& password, int input_fd, ChildProcess& child,
                  UniqueFd& output, UniqueFd& input);

// The same ending, for what else a start needs.
[[noreturn]] void cipher_start_failed(int error);

}  // namespace kelu
