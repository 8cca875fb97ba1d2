// A write lock on a whole file, held by an open file description: it lasts while that
// descriptor is open and goes with the process however it ends (kill -9 included), and
// every process sees it, whatever its environment or user.
#pragma once

namespace kelu {

enum class FileLock { taken, held_elsewhere, failed };

// Takes the lock without waiting; failed leaves errno set. The descriptor must be open
// for writing.
FileLock try_lock_file(int fd);

}  // namespace kelu
