// What the console keeps of a deciphered document, against the whole. The first input
// byte sets how many bytes each piece given to the keeper holds, the second the text
// store's capacity (small, so that "Out of string space" comes); the rest is D's output,
// given also with a long run of short lines behind it, so that the viewer's reach is
// passed. Checked: the viewer reads from what is kept exactly what it reads from the
// whole (the items, the end, its limit, a failure), and what is kept is never more than
// twice the store.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/model/error.h"
#include "console/model/lines/item_reader.h"
#include "console/model/lines/view_keeper.h"
#include "support/screen/as_viewed.h"

namespace {

using namespace kelu;

void check(bool holds) {
    if (!holds) std::abort();
}

using test::as_viewed;

void compare(const std::string& text, std::size_t piece, std::size_t capacity) {
    ViewKeeper keeper(capacity);
    for (std::size_t at = 0; at < text.size(); at += piece) keeper.add(std::string_view(text).substr(at, piece));
    KeptText kept = keeper.take();
    check(kept.bytes.size() <= 2 * capacity + 1);
    MemorySource whole(text);
    HeldSource held(kept.bytes, kept.too_long);
    check(as_viewed(held, capacity) == as_viewed(whole, capacity));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t piece = 1 + data[0] % 64;
    const std::size_t capacity = 16 + static_cast<std::size_t>(data[1]) * 64;
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
    compare(text, piece, capacity);
    std::string longer = text;
    for (int k = 0; k < 500; ++k) longer += "\"x\"\r\n";
    compare(longer, piece, TextStore::default_capacity);
    return 0;
}
