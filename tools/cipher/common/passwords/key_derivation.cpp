/*
 * Derives the key from a password and a header's salt and cost, the header's version choosing the
 * library. The version 1 path is a single libsodium call; the other fills an argon2_context whose
 * callbacks obtain and return the large working memory. Either path, on failure, wipes the key
 * before it throws, so no caller is left with a partly written one.
 */
#include "common/passwords/key_derivation.h"

#include <algorithm>
#include <cstdint>

#include <argon2.h>

#include "base/os/large_memory.h"

namespace kelu::cipher {

namespace {

int map_memory(std::uint8_t** memory, std::size_t size) {
    *memory = static_cast<std::uint8_t*>(map_large_memory(size));
    // The error code makes argon2_ctx fail, which derive_key turns into KeyUnavailable.
    return *memory == nullptr ? ARGON2_MEMORY_ALLOCATION_ERROR : ARGON2_OK;
}

// The library has wiped the memory before it calls this.
void unmap_memory(std::uint8_t* memory, std::size_t size) { unmap_large_memory(memory, size); }

// Version 1 is one lane: libsodium's Argon2id gives the same key, faster on one core.
void derive_one_lane(LockedBytes& key, ByteView password, const SealedHeader& header) {
    static const char nothing = 0;
    const char* bytes = password.empty() ? &nothing : reinterpret_cast<const char*>(password.data());
    if (crypto_pwhash(key.data(), key_size, bytes, password.size(), header.salt.data(), header.cost.passes,
                      header.cost.memory, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        key.wipe();
        throw KeyUnavailable{};
    }
}

}  // namespace

void derive_key(LockedBytes& key, ByteView password, const SealedHeader& header) {
    // The key's capacity must be at least key_size: resize stops at the capacity, but both paths
    // write key_size bytes.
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
    // The header counts bytes and libargon2 KiB: 67108864 becomes 65536.
    context.m_cost = static_cast<std::uint32_t>(header.cost.memory / 1024);
    context.lanes = lanes;
    context.threads = std::min(lanes, usable_cores());
    context.version = ARGON2_VERSION_13;
    context.allocate_cbk = map_memory;
    context.free_cbk = unmap_memory;
    // With these flags the library leaves the password bytes unchanged, which the const_cast above
    // relies on.
    context.flags = ARGON2_DEFAULT_FLAGS;
    if (argon2_ctx(&context, Argon2_id) != ARGON2_OK) {
        key.wipe();
        throw KeyUnavailable{};
    }
}

}  // namespace kelu::cipher
