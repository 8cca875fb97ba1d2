#include "common/byte_stream.h"

namespace kelu::cipher {

std::uint64_t copy_rest(ByteSource& from, ByteSink& to) {
    // Locked and wiped: the copy may be of plain text.
    LockedBytes block(65536);
    std::uint64_t copied = 0;
    for (;;) {
        std::size_t got = from.read(block.data(), block.capacity());
        to.write({block.data(), got});
        copied += got;
        if (got < block.capacity()) return copied;
    }
}

}  // namespace kelu::cipher
