// How D reads a file it is given: the notice form, the sealed header of either version
// and, for a header at a cheap key cost, the opening itself; and what C gives back from a
// notice form. Any file that is not sealed also makes a round trip through sealing, which
// must give it back byte for byte.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "common/memory_stream.h"
#include "common/notice_form.h"
#include "common/sealed_format.h"
#include "common/sealing.h"

namespace {

using namespace kelu::cipher;

const unsigned char password_bytes[] = {'s', 'e', 'n', 'h', 'a'};
const ByteView password(password_bytes);

void check(bool holds) {
    if (!holds) std::abort();
}

bool same(ByteView a, ByteView b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

// A key at a higher cost would make one input take a long while.
bool cheap(const KdfSettings& kdf) { return kdf.opslimit == 1 && kdf.memlimit <= (1u << 20); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = sodium_init() >= 0;
    check(ready);
    ByteView file(data, size);

    const std::size_t sealed_at = sealed_offset(file);
    ByteView sealed = file.subspan(sealed_at);
    if (sealed_at > 0) {
        check(has_sealed_magic(sealed));
        MemorySource source(file);
        MemorySink again;
        write_notice_form(source, sealed_at, again);
        check(same(again.bytes(), file));
    }
    // What C gives back unsealed is always a whole sealed file, byte for byte.
    {
        MemorySource source(file);
        MemorySink given;
        if (give_back_sealed(source, given)) {
            check(sealed_at > 0 && same(given.bytes(), sealed));
            check(whole_sealed_file(given.bytes()));
        } else {
            check(given.bytes().empty());
            check(sealed_at == 0 || !whole_sealed_file(sealed));
        }
    }

    if (auto header = parse_header(sealed)) {
        check(within_limits(header->kdf));
        Bytes again = encode_header(*header);
        check(same(again, sealed.first(again.size())));
        if (cheap(header->kdf)) {
            MemorySource source(sealed);
            MemorySink plain;
            if (unseal(source, plain, password) == Opened::plain) {
                check(whole_length(*header, sealed.size()));
                if (header->version == 2) {
                    const std::size_t body = sealed.size() - header_size;
                    check(plain.bytes().size() == body - (body / chunk_sealed_size + 1) * chunk_overhead);
                } else {
                    check(plain.bytes().size() == sealed.size() - version_1_header_size - version_1_tag_size);
                }
            }
        }
    } else if (!has_sealed_magic(sealed) && size <= 4096) {
        // Lanes from 1 to 4, at the least memory they need.
        const std::uint64_t lanes = 1 + size % 4;
        const KdfSettings kdf{1, memory_per_lane_minimum * lanes, lanes};
        MemorySource source(file);
        MemorySink resealed;
        seal(source, resealed, password, kdf);
        check(whole_sealed_file(resealed.bytes()));
        check(resealed.bytes().size() == header_size + size + chunk_overhead);
        MemorySource back(resealed.bytes());
        MemorySink plain;
        check(unseal(back, plain, password) == Opened::plain && same(plain.bytes(), file));
    }
    return 0;
}
