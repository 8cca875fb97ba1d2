/*
 * Wraps the system's read, write and sync calls so that callers need not deal with EINTR or, in
 * the functions that loop, with partial transfers. It also holds the closing half of UniqueFd.
 */
#include "console/system/files/io.h"

#include <unistd.h>

#include <cerrno>

#include "base/os/fault_hook.h"
#include "base/secrets/wiping_allocator.h"
#include "console/system/files/unique_fd.h"

namespace kelu {

// A negative number stands for no descriptor, so reset(-1) just closes. Passing the number already
// held would close it and keep it.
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

ssize_t read_at(int fd, void* buffer, std::size_t size, std::uint64_t offset) {
    for (;;) {
        ssize_t got = ::pread(fd, buffer, size, static_cast<off_t>(offset));
        if (got >= 0 || errno != EINTR) return got;
    }
}

std::optional<std::string> read_start(int fd, std::size_t size) {
    std::string bytes(size, '\0');
    std::size_t got = 0;
    while (got < size) {
        // The count so far serves as the offset, so short reads join up without moving the
        // descriptor's own offset.
        ssize_t part = read_at(fd, bytes.data() + got, size - got, got);
        if (part < 0) return std::nullopt;
        if (part == 0) break;
        got += static_cast<std::size_t>(part);
    }
    bytes.resize(got);
    return bytes;
}

std::optional<LockedString> read_to_end(int fd, std::size_t most) {
    LockedString bytes;
    char block[4096];
    ssize_t got;
    while ((got = read_some(fd, block, sizeof block)) > 0) {
        // Leaving here keeps got above 0, which the test below takes as failure. With most at 5000
        // and 6000 bytes to read, 4096 are kept, the next 1904 would pass the limit, and nothing
        // is returned.
        if (bytes.size() + static_cast<std::size_t>(got) > most) break;
        bytes.append(block, static_cast<std::size_t>(got));
    }
    // The block is ordinary stack memory, so it is wiped on success and failure alike.
    wipe_memory(block, sizeof block);
    if (got != 0) return std::nullopt;
    return bytes;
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
            // A write of 0 sets no errno, so one is supplied for callers that turn errno into a
            // message.
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// Truncating does not move the offset; without the seek the next write would leave a gap of zeros
// at the start.
bool empty_file(int fd) { return ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0; }

bool sync_file(int fd) {
    fault_point(FaultPoint::sync_file);
    return ::fsync(fd) == 0;
}

bool sync_file_data(int fd) {
    fault_point(FaultPoint::sync_file);
    return ::fdatasync(fd) == 0;
}

}  // namespace kelu
