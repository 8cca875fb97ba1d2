#include "console/system/io.h"

#include <unistd.h>

#include <cerrno>

#include "console/system/unique_fd.h"

namespace kelu {

// The old descriptor is closed before the new one is stored, so fd must not be the one already
// held.
void UniqueFd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

ssize_t read_some(int fd, void* buffer, std::size_t size) {
    for (;;) {
        ssize_t got = ::read(fd, buffer, size);
        if (got >= 0 || errno != EINTR) return got;
    }
}

ssize_t write_some(int fd, std::string_view bytes) {
    for (;;) {
        ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put >= 0 || errno != EINTR) return put;
    }
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (put == 0) {
            // A count of 0 sets no errno and would loop forever, so it is turned into an error. As
            // with any false here, earlier bytes may already be written.
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

}  // namespace kelu
