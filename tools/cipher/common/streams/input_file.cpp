/*
 * Opens a path through open_regular and hands the descriptor to DescriptorSource, which reads from
 * it while file_ owns it; the base holds -1 until an open succeeds.
 */
#include "common/streams/input_file.h"

#include <cerrno>

#include "base/os/fault_hook.h"
#include "console/system/files/regular_file.h"

namespace kelu::cipher {

InputOpened InputFile::open(const char* path) {
    fault_point(FaultPoint::open);
    OpenedFile opened = open_regular(path, false);
    if (opened.not_regular) return InputOpened::not_regular;
    if (!opened) {
        errno = opened.error;
        return InputOpened::failed;
    }
    file_ = std::move(opened.fd);
    set_descriptor(file_.get());
    return InputOpened::opened;
}

}  // namespace kelu::cipher
