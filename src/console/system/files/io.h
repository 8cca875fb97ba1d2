// Reading and writing a descriptor: the one place where an interrupted call is taken
// up again. A failure leaves errno as the failing call set it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/os/locked_memory.h"

namespace kelu {

// One read of at most size bytes: the count (0 at the end), or -1 on failure.
ssize_t read_some(int fd, void* buffer, std::size_t size);
// The same at that offset (pread), the descriptor's own offset left where it was.
ssize_t read_at(int fd, void* buffer, std::size_t size, std::uint64_t offset);

// Up to size bytes from the start of a file, its offset left as it was.
std::optional<std::string> read_start(int fd, std::size_t size);

// One write of what the descriptor takes: the count, or -1 on failure (EAGAIN included).
ssize_t write_some(int fd, std::string_view bytes);

// The bytes from the offset to the end, read into locked memory (what is read may be
// plain text); nothing on failure or when there are more than most.
std::optional<LockedString> read_to_end(int fd, std::size_t most);

// Writes every byte; false on failure (a write that stores nothing counts as one).
bool write_all(int fd, std::string_view bytes);

// Empties the file and writes from its start again; false on failure.
bool empty_file(int fd);

// fsync: the file's bytes and size last through a power cut; false on failure.
bool sync_file(int fd);
// fdatasync: the same for its bytes and size alone, which is all an appended file needs.
bool sync_file_data(int fd);

}  // namespace kelu
