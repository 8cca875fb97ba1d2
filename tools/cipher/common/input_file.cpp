#include "common/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "console/fault_hook.h"
#include "console/system/io.h"

namespace kelu::cipher {

bool read_whole_file(const char* path, Bytes& bytes) {
    fault_point(FaultPoint::open);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info{};
    if (fstat(fd, &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
    unsigned char block[65536];
    for (;;) {
        ssize_t got = read_some(fd, block, sizeof block);
        if (got < 0) {
            int error = errno;
            sodium_memzero(block, sizeof block);
            close(fd);
            errno = error;
            return false;
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), block, block + got);
    }
    sodium_memzero(block, sizeof block);
    close(fd);
    return true;
}

}  // namespace kelu::cipher
