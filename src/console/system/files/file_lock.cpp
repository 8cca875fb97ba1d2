/*
 * Tries for a write lock on a whole file and sorts the outcome into taken, held elsewhere or
 * failed.
 */
#include "console/system/files/file_lock.h"

#include <fcntl.h>

#include <cerrno>

namespace kelu {

FileLock try_lock_file(int fd) {
    // Zeroed throughout because F_OFD_SETLK requires l_pid to be 0.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file, however long it grows
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return FileLock::taken;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EACCES) return FileLock::held_elsewhere;
        return FileLock::failed;
    }
}

}  // namespace kelu
