// How many D a search runs at once: two lanes a core rounded up, within the memory free less its
// margin, never more than the documents and never fewer than one.
#include <gtest/gtest.h>

#include "console/sealing/ciphers/deciphers_at_once.h"

namespace kelu {
namespace {

constexpr std::uint64_t mib = 1ull << 20, gib = 1ull << 30;

TEST(DeciphersAtOnce, ByCoresMemoryAndDocuments) {
    struct Case {
        DecipherLoad load;
        std::size_t at_once;
    } cases[] = {
        {{15, std::nullopt, 4, 512 * mib, 64}, 8},        // 30 lanes' room, 4 lanes each: rounded up
        {{16, std::nullopt, 4, 512 * mib, 64}, 8},
        {{15, std::nullopt, 1, 8192, 64}, 30},            // one lane each
        {{15, std::nullopt, 4, 512 * mib, 3}, 3},         // no more than the documents
        {{1, std::nullopt, 4, 512 * mib, 64}, 1},         // one core: still one
        {{2.5, std::nullopt, 1, 8192, 64}, 5},            // a cgroup quota of 2.5 cores
        {{15, 24 * gib, 4, 512 * mib, 64}, 8},            // memory enough
        {{15, std::nullopt, 3, 512 * mib, 64}, 10},
        {{15, 4 * gib, 4, 512 * mib, 64}, 6},             // 4 GiB less 512 MiB: 3.5 GiB / 528 MiB
        {{15, 2 * gib, 4, 512 * mib, 64}, 3},             // less 256 MiB: 1.75 GiB / 528 MiB
        {{15, 600 * mib, 4, 512 * mib, 64}, 1},           // not room for one: still one
        {{15, 0, 4, 512 * mib, 64}, 1},
        {{15, std::nullopt, 4, 512 * mib, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.load.cores << " cores, " << c.load.memory.value_or(0) << " free, "
                                        << c.load.lanes << " lanes, " << c.load.documents << " documents");
        EXPECT_EQ(deciphers_at_once(c.load), c.at_once);
    }
}

}  // namespace
}  // namespace kelu
