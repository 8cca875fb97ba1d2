#include "common/key_derivation.h"

#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include <argon2.h>

namespace kelu::cipher {

namespace {

constexpr std::uintptr_t huge_page = 2u << 20;

std::size_t whole_pages(std::size_t size) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (size + page - 1) / page * page;
}

// The Argon2 memory, mapped on a huge-page boundary and marked for huge pages: filled in
// 2 MiB pages, it costs the kernel a few thousand faults instead of one every 4 KiB.
int map_memory(std::uint8_t** memory, std::size_t size) {
    const std::size_t length = whole_pages(size);
    const std::size_t mapped = length + huge_page;
    void* start = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) return ARGON2_MEMORY_ALLOCATION_ERROR;
    const auto begin = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t aligned = (begin + huge_page - 1) & ~(huge_page - 1);
    // The spare ends go back at once.
    if (aligned > begin) munmap(start, aligned - begin);
    if (begin + mapped > aligned + length)
        munmap(reinterpret_cast<void*>(aligned + length), begin + mapped - (aligned + length));
    void* used = reinterpret_cast<void*>(aligned);
    // Hints only: without them the memory works the same, in small pages.
    madvise(used, length, MADV_HUGEPAGE);
    madvise(used, length, MADV_DONTDUMP);
    *memory = static_cast<std::uint8_t*>(used);
    return ARGON2_OK;
}

// The library has wiped the memory before it calls this.
void unmap_memory(std::uint8_t* memory, std::size_t size) { munmap(memory, whole_pages(size)); }

std::uint32_t cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return static_cast<std::uint32_t>(std::max(CPU_COUNT(&set), 1));
}

// Version 1 is one lane: libsodium's Argon2id gives the same key, faster on one core.
void derive_one_lane(LockedBytes& key, ByteView password, const SealedHeader& header) {
    static const char nothing = 0;
    const char* bytes = password.empty() ? &nothing : reinterpret_cast<const char*>(password.data());
    // This call takes the memory in bytes, where libargon2 counts KiB.
    if (crypto_pwhash(key.data(), key_size, bytes, password.size(), header.salt.data(), header.cost.passes,
                      header.cost.memory, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        key.wipe();
        throw KeyUnavailable{};
    }
}

}  // namespace

void derive_key(LockedBytes& key, ByteView password, const SealedHeader& header) {
    key.resize(key_size);
    if (header.version == 1) return derive_one_lane(key, password, header);
    const auto lanes = static_cast<std::uint32_t>(header.cost.lanes);
    argon2_context context{};
    context.out = key.data();
    context.outlen = key_size;
    // An empty password still needs a valid pointer.
    static std::uint8_t nothing = 0;
    context.pwd = password.empty() ? &nothing : const_cast<std::uint8_t*>(password.data());
    context.pwdlen = static_cast<std::uint32_t>(password.size());
    context.salt = const_cast<std::uint8_t*>(header.salt.data());
    context.saltlen = salt_size;
    context.t_cost = static_cast<std::uint32_t>(header.cost.passes);
    context.m_cost = static_cast<std::uint32_t>(header.cost.memory / 1024);
    context.lanes = lanes;
    context.threads = std::min(lanes, cores());
    context.version = ARGON2_VERSION_13;
    context.allocate_cbk = map_memory;
    context.free_cbk = unmap_memory;
    context.flags = ARGON2_DEFAULT_FLAGS;
    if (argon2_ctx(&context, Argon2_id) != ARGON2_OK) {
        key.wipe();
        throw KeyUnavailable{};
    }
}

}  // namespace kelu::cipher
