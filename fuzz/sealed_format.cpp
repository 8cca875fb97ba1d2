// How D reads a file it is given: the notice form, the sealed header and, for a header at
// the cheapest key cost, the opening itself; and what C gives back from a notice form. Any file that is not sealed also makes a round
// trip through sealing, which must give it back byte for byte.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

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

bool cheapest(const KdfSettings& kdf) {
    return kdf.opslimit == minimum_kdf.opslimit && kdf.memlimit == minimum_kdf.memlimit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = sodium_init() >= 0;
    check(ready);
    ByteView file(data, size);

    ByteView sealed = file;
    if (auto inner = sealed_in_notice_form(file)) {
        check(has_sealed_magic(*inner));
        check(same(notice_form(*inner), file));
        sealed = *inner;
    }
    // What C gives back unsealed is always a whole sealed file.
    if (auto restored = restorable_in_notice_form(file)) {
        check(parse_header(*restored).has_value());
        check(same(notice_form(*restored), file));
    }

    if (auto header = parse_header(sealed)) {
        check(within_limits(header->kdf));
        auto again = encode_header(*header);
        check(same(again, sealed.first(header_size)));
        // A key at any other cost would make one input take seconds.
        if (cheapest(header->kdf)) {
            Bytes plain;
            if (unseal(sealed, password, plain) == Opened::plain)
                check(plain.size() == sealed.size() - header_size - tag_size);
            else
                check(plain.empty());
        }
    } else if (!has_sealed_magic(sealed) && size <= 4096) {
        Bytes resealed = seal(file, password, minimum_kdf);
        check(parse_header(resealed).has_value());
        Bytes plain;
        check(unseal(resealed, password, plain) == Opened::plain && same(plain, file));
    }
    return 0;
}
