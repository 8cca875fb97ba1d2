/*
 * Opens lock files and takes or probes write locks on single bytes, so that one file can carry
 * many independent locks. The locks belong to the open file description, so the caller has to keep
 * the descriptor open for as long as the lock is to hold.
 */
#include "console/system/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace kelu {

UniqueFd open_lock_file(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600));
    if (!fd) return fd;
    struct stat info;
    if (fstat(fd.get(), &info) != 0) return UniqueFd();
    if (!S_ISREG(info.st_mode)) {
        // The open itself succeeded, so errno has to be given a value that explains the refusal.
        errno = EACCES;
        return UniqueFd();
    }
    return fd;
}

ByteLock try_lock_byte(int fd, std::uint64_t offset) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(offset);
    lock.l_len = 1;
    for (;;) {
        if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return ByteLock::taken;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EACCES) return ByteLock::held_elsewhere;
        return ByteLock::failed;
    }
}

bool byte_locked(const std::string& path, std::uint64_t offset) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat info;
    // A lock file that cannot be opened holds no lock of a run either.
    if (!fd || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(offset);
    lock.l_len = 1;
    // F_OFD_GETLK sets l_type to F_UNLCK if the lock could be had, and otherwise describes the
    // lock in the way.
    return fcntl(fd.get(), F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

}  // namespace kelu
