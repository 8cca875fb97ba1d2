#include "common/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/fault_hook.h"
#include "console/system/io.h"

namespace kelu::cipher {

InputOpened InputFile::open(const char* path) {
    fault_point(FaultPoint::open);
    fd_.reset(::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd_) return errno == ELOOP ? InputOpened::not_regular : InputOpened::failed;
    struct stat info{};
    if (fstat(fd_.get(), &info) != 0) return InputOpened::failed;
    if (!S_ISREG(info.st_mode)) return InputOpened::not_regular;
    return InputOpened::opened;
}

std::size_t InputFile::read(unsigned char* into, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        ssize_t got = read_some(fd_.get(), into + filled, size - filled);
        if (got < 0) throw StreamFailed{StreamFailed::Side::reading, errno};
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

void InputFile::seek(std::uint64_t offset) {
    if (lseek(fd_.get(), static_cast<off_t>(offset), SEEK_SET) < 0)
        throw StreamFailed{StreamFailed::Side::reading, errno};
}

}  // namespace kelu::cipher
