#include "common/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/fault_hook.h"
#include "console/system/io.h"
#include "console/system/unique_fd.h"

namespace kelu::cipher {

InputRead read_whole_file(const char* path, Bytes& bytes) {
    fault_point(FaultPoint::open);
    UniqueFd fd(open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return errno == ELOOP ? InputRead::not_regular : InputRead::failed;
    struct stat info{};
    if (fstat(fd.get(), &info) != 0) return InputRead::failed;
    if (!S_ISREG(info.st_mode)) return InputRead::not_regular;
    if (info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
    unsigned char block[65536];
    ssize_t got;
    while ((got = read_some(fd.get(), block, sizeof block)) > 0) bytes.insert(bytes.end(), block, block + got);
    int error = errno;
    sodium_memzero(block, sizeof block);
    errno = error;
    return got == 0 ? InputRead::read : InputRead::failed;
}

}  // namespace kelu::cipher
