// Locks on single bytes of a file, held by an open file description: they last while
// the descriptor is open and go with the process however it ends (kill -9 included).
#pragma once

#include <cstdint>
#include <string>

#include "console/system/unique_fd.h"

namespace kelu {

// Opens (creating it 0600 if need be) a lock file, never through a link and only when
// it is a regular file; an empty descriptor with errno set otherwise.
UniqueFd open_lock_file(const std::string& path);

enum class ByteLock { taken, held_elsewhere, failed };

// Takes a write lock on the byte at offset without waiting; failed leaves errno set.
ByteLock try_lock_byte(int fd, std::uint64_t offset);

// True when an open file description (of any process, this one's included) holds a
// lock on the byte at offset of an existing lock file; nothing is created or taken.
bool byte_locked(const std::string& path, std::uint64_t offset);

}  // namespace kelu
