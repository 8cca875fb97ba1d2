/*
 * Hands out blocks by size class from free lists, and whole pages to requests over 4096 bytes. An
 * empty list is refilled by cutting up a 64 KiB slab; a freed block is wiped and pushed back on
 * its list, so slabs stay mapped until the process ends. Nothing in a block records its class:
 * locked_free must get the size that locked_allocate was given.
 */
#include "base/os/locked_memory.h"

#include <sodium.h>
#include <sys/mman.h>

#include <array>
#include <cstdint>

namespace kelu {

namespace {

// Blocks up to the largest class share slabs; larger ones get pages of their own.
constexpr std::array<std::size_t, 8> block_classes{32, 64, 128, 256, 512, 1024, 2048, 4096};
constexpr std::size_t slab_size = 64 * 1024;
constexpr std::size_t alignment = alignof(std::max_align_t);

// The link lies in the free block's own first bytes, so the lists need no other memory.
struct FreeBlock {
    FreeBlock* next;
};

std::array<FreeBlock*, block_classes.size()> free_lists{};
bool all_locked = true;

int class_of(std::size_t size) {
    for (std::size_t k = 0; k < block_classes.size(); ++k)
        if (size <= block_classes[k]) return static_cast<int>(k);
    return -1;
}

// Pages that are locked if the system lets us, and never dumped either way.
void* locked_pages(std::size_t size) {
    // sodium_init may be called again and again: it returns 1 once done, and only a negative
    // result is a failure.
    if (sodium_init() < 0) throw std::bad_alloc();
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    madvise(pages, size, MADV_DONTDUMP);
    if (mlock(pages, size) != 0) all_locked = false;
    return pages;
}

std::size_t page_rounded(std::size_t size) {
    constexpr std::size_t page = 4096;
    return (size + page - 1) / page * page;
}

void add_slab(int k) {
    const std::size_t block = block_classes[static_cast<std::size_t>(k)];
    auto* slab = static_cast<unsigned char*>(locked_pages(slab_size));
    // Cut from the end backwards, so the slab's lowest block is handed out first.
    for (std::size_t at = slab_size; at >= block; at -= block) {
        auto* free_block = reinterpret_cast<FreeBlock*>(slab + at - block);
        free_block->next = free_lists[static_cast<std::size_t>(k)];
        free_lists[static_cast<std::size_t>(k)] = free_block;
    }
}

}  // namespace

void* locked_allocate(std::size_t size) {
    if (size == 0) size = 1;
    int k = class_of(size);
    if (k < 0) return locked_pages(page_rounded(size));
    auto& head = free_lists[static_cast<std::size_t>(k)];
    if (head == nullptr) add_slab(k);
    FreeBlock* block = head;
    head = block->next;
    // With the link cleared the block is all zero: the rest came so from mmap or was wiped in
    // locked_free.
    block->next = nullptr;
    return block;
}

void locked_free(void* block, std::size_t size) noexcept {
    if (block == nullptr) return;
    if (size == 0) size = 1;
    int k = class_of(size);
    if (k < 0) {
        std::size_t pages = page_rounded(size);
        sodium_memzero(block, pages);
        munlock(block, pages);
        munmap(block, pages);
        return;
    }
    // The whole class is wiped, 64 bytes for a request of 40, and before the link is written,
    // which the wipe would erase.
    sodium_memzero(block, block_classes[static_cast<std::size_t>(k)]);
    auto* free_block = static_cast<FreeBlock*>(block);
    free_block->next = free_lists[static_cast<std::size_t>(k)];
    free_lists[static_cast<std::size_t>(k)] = free_block;
}

bool memory_locked() { return all_locked; }

void wipe_text(std::string& text) noexcept {
    sodium_memzero(text.data(), text.size());
    text.clear();
}

static_assert(alignment <= block_classes.front());

}  // namespace kelu
