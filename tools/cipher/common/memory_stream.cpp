/*
 * Gathers a source's bytes block by block into one locked string; a read shorter than the block
 * ends the loop.
 */
#include "common/memory_stream.h"

namespace kelu::cipher {

LockedPtr<LockedString> read_whole(ByteSource& source) {
    LockedPtr<LockedString> whole = make_locked<LockedString>();
    LockedBytes block(65536);
    for (;;) {
        const std::size_t got = source.read(block.data(), block.capacity());
        whole->append(chars({block.data(), got}));
        if (got < block.capacity()) return whole;
    }
}

}  // namespace kelu::cipher
