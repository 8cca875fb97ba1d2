/*
 * Makes the removal of a file last, by unlinking it and then calling fsync on the parent folder,
 * which is found from the path's text alone.
 */
#include "base/folders.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/fault_hook.h"

namespace kelu {

std::string parent_folder(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // For "/x" the cut below would give an empty name.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool sync_folder(const std::string& folder) {
    fault_point(FaultPoint::sync_folder);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    if (::fsync(fd) != 0) {
        // close may change errno, and the caller is promised the one from fsync.
        int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    ::close(fd);
    return true;
}

void remove_synced(const std::string& path) {
    fault_point(FaultPoint::remove);
    ::unlink(path.c_str());
    sync_folder(parent_folder(path));
}

}  // namespace kelu
