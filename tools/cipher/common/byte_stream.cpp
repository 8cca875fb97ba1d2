/*
 * Moves bytes between descriptors and the commands: reads gather until the buffer is full, writes
 * go straight out, and a failed call leaves as StreamFailed with its errno.
 */
#include "common/byte_stream.h"

#include <cerrno>

#include "base/fault_hook.h"
#include "console/system/io.h"

namespace kelu::cipher {

std::size_t DescriptorSource::read(unsigned char* into, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        ssize_t got = read_some(fd_, into + filled, size - filled);
        if (got < 0) throw StreamFailed{StreamFailed::Side::reading, errno};
        // Zero means the end of the input. A pipe may give less than was asked, so only this, not
        // a short read, ends the gathering.
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

void DescriptorSink::write(ByteView bytes) {
    // A point where a test can kill the command mid-output, once a MiB.
    if (written_ >= next_fault_point_) {
        fault_point(FaultPoint::write);
        next_fault_point_ += 1 << 20;
    }
    if (!write_all(fd_, chars(bytes))) throw StreamFailed{StreamFailed::Side::writing, errno};
    written_ += bytes.size();
}

void DescriptorSink::restart() { throw StreamFailed{StreamFailed::Side::writing, ESPIPE}; }

}  // namespace kelu::cipher
