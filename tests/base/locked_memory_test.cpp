// Locked memory: blocks of every size come back wiped, and texts kept there keep their bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "base/os/locked_memory.h"

namespace kelu {
namespace {

TEST(LockedMemory, BlocksAreWipedWhenGivenBackAndTakenAgainFromTheirClass) {
    for (std::size_t size : {1u, 32u, 33u, 300u, 4096u}) {
        auto* block = static_cast<unsigned char*>(locked_allocate(size));
        std::memset(block, 'x', size);
        locked_free(block, size);
        // The first bytes of a free block hold the free list; the rest reads zero.
        for (std::size_t k = sizeof(void*); k < size; ++k) ASSERT_EQ(block[k], 0) << "size " << size << " byte " << k;
        // The class hands out the block it was given last.
        void* again = locked_allocate(size);
        EXPECT_EQ(again, block);
        locked_free(again, size);
    }
}

TEST(LockedMemory, TextsAndObjectsKeepTheirBytesAcrossGrowth) {
    LockedString text;
    for (int k = 0; k < 10000; ++k) text.push_back(static_cast<char>('a' + k % 26));
    EXPECT_EQ(text.size(), 10000u);
    EXPECT_EQ(text[9999], static_cast<char>('a' + 9999 % 26));
    auto held = make_locked<LockedString>("short");
    EXPECT_EQ(*held, "short");
    std::string plain = "segredo";
    wipe_text(plain);
    EXPECT_TRUE(plain.empty());
}

}  // namespace
}  // namespace kelu
