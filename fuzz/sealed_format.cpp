// How D reads a file it is given: the notice form, the sealed header of every version,
// the plain rule and, for a header at a cheap key cost, the opening itself. Every
// outcome holds what its status says: the plain form, the notice form of the sealed
// bytes, or the file unchanged. A file that is not sealed also makes a round trip
// through sealing, which must give it back byte for byte.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/sealed/sealed_form.h"
#include "common/opening.h"
#include "common/sealing.h"
#include "memory_stream.h"

namespace {

using namespace kelu;
using namespace kelu::cipher;

const unsigned char password_bytes[] = {'s', 'e', 'n', 'h', 'a'};
const ByteView password(password_bytes);

void check(bool holds) {
    if (!holds) std::abort();
}

bool same(ByteView a, std::string_view b) { return chars(a) == b; }

// A key at a higher cost would make one input take a long while.
bool cheap(const KdfCost& cost) { return cost.passes == 1 && cost.memory <= (1u << 20); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = sodium_init() >= 0;
    check(ready);
    const ByteView file(data, size);
    const std::string_view text = chars(file);

    const std::size_t sealed_at = sealed_offset(text);
    const std::string_view sealed = text.substr(sealed_at);
    if (sealed_at > 0) check(text.starts_with(notice_opening) && has_magic(sealed));
    const std::optional<SealedHeader> header = parse_header(sealed);
    if (header) {
        check(kdf_cost_accepted(header->version, header->cost));
        check(header->version >= 3 || header->code_page == CodePage::cp437);
        check(encode_header(*header) == sealed.substr(0, header_size_of(header->version)));
    }

    // D's outcome, when it costs little to find.
    const bool sealed_form = sealed_at > 0 || has_magic(text);
    if (!sealed_form || !whole_sealed_file(sealed) || cheap(header->cost)) {
        MemorySource input(file);
        MemorySink out;
        const Opening opening = open_input(input, password, out, false);
        switch (opening.status) {
        case status_done:
            check(whole_sealed_file(sealed));
            if (header->version != 1) {
                const std::size_t body = sealed.size() - header_size_of(header->version);
                check(out.bytes().size() == body - (body / chunk_sealed_size + 1) * chunk_overhead);
            } else {
                check(out.bytes().size() == sealed.size() - version_1_header_size - version_1_tag_size);
            }
            break;
        case status_not_deciphered:
            check(!plain_form(text) || sealed_form);
            check(same(out.bytes(), std::string(notice_opening) + std::string(sealed)));
            break;
        case status_not_sealed:
            check(plain_form(text) && !sealed_form && same(out.bytes(), text));
            break;
        default: check(false);
        }
    }

    if (!sealed_form && size <= 4096) {
        // Lanes from 1 to 4, at the least memory they need.
        const std::uint64_t lanes = 1 + size % 4;
        MemorySource source(file);
        MemorySink resealed;
        // Either code page, as the size says.
        const CodePage code_page = size % 2 == 0 ? CodePage::cp437 : CodePage::cp860;
        seal(source, resealed, password, {1, memory_per_lane * lanes, lanes}, code_page);
        check(whole_sealed_file(chars(resealed.bytes())));
        check(resealed.bytes().size() == version_3_header_size + size + chunk_overhead);
        check(recorded_code_page(chars(resealed.bytes())) == code_page);
        MemorySource back(resealed.bytes());
        MemorySink plain;
        check(unseal(back, plain, password) == Opened::plain && same(plain.bytes(), text));
    }
    return 0;
}
