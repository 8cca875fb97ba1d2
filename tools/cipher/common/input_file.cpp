/*
 * Opens a path for reading and checks its kind on the open descriptor, so the file checked is the
 * file read.
 */
#include "common/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "base/fault_hook.h"

namespace kelu::cipher {

InputOpened InputFile::open(const char* path) {
    fault_point(FaultPoint::open);
    file_.reset(::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // O_NOFOLLOW makes a link at the path's end fail with ELOOP.
    if (!file_) return errno == ELOOP ? InputOpened::not_regular : InputOpened::failed;
    set_descriptor(file_.get());
    struct stat info{};
    if (fstat(file_.get(), &info) != 0) return InputOpened::failed;
    if (!S_ISREG(info.st_mode)) return InputOpened::not_regular;
    return InputOpened::opened;
}

}  // namespace kelu::cipher
