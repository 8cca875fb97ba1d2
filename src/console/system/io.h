// Reading and writing a descriptor: the one place where an interrupted call is taken
// up again. A failure leaves errno as the failing call set it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

namespace kelu {

// One read of at most size bytes: the count (0 at the end), or -1 on failure.
ssize_t read_some(int fd, void* buffer, std::size_t size);

// One write of what the descriptor takes: the count, or -1 on failure (EAGAIN included).
ssize_t write_some(int fd, std::string_view bytes);

// Writes every byte; false on failure (a write that stores nothing counts as one).
bool write_all(int fd, std::string_view bytes);

}  // namespace kelu
