#include "common/streams/byte_stream.h"

#include <cerrno>

#include "base/os/fault_hook.h"
#include "console/system/files/io.h"

namespace kelu::cipher {

void DescriptorSink::write(ByteView bytes) {
    // A point where a test can kill the command mid-output, once a MiB.
    if (written_ >= next_fault_point_) {
        fault_point(FaultPoint::write);
        next_fault_point_ += 1 << 20;
    }
    if (!write_all(fd_, chars(bytes))) throw StreamFailed{StreamFailed::Side::writing, errno};
    written_ += bytes.size();
}

void DescriptorSink::restart() {}

}  // namespace kelu::cipher
