// Pipes to and from started programs, and writing into one whose reader may be gone.
#pragma once

#include <string_view>
#include <sys/types.h>

#include "console/system/files/unique_fd.h"

namespace kelu {

// A pipe closed on exec; false (errno set) when it cannot be made.
bool make_pipe(UniqueFd& read_end, UniqueFd& write_end);

// Reads and writes on the descriptor no longer wait (EAGAIN instead).
bool set_nonblocking(int fd);

// One write into a pipe: the count, or -1 on failure. A reader that has gone gives EPIPE,
// never the SIGPIPE that would end this program.
ssize_t write_to_pipe(int fd, std::string_view bytes);

}  // namespace kelu
