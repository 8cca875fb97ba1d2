// The key from the password: Argon2id v1.3 at the header's cost. Version 2 by libargon2,
// its lanes computed on as many threads as the machine has cores for (at most one a lane;
// the key is the same on any number), in memory the kernel may back with huge pages;
// version 1, of one lane, by libsodium, as it was sealed.
#pragma once

#include <cstddef>

#include "base/sealed/sealed_form.h"
#include "common/passwords/secure_bytes.h"

namespace kelu::cipher {

inline constexpr std::size_t key_size = 32;

// Out of memory (or threads) for the key derivation: the one way sealing itself can fail.
struct KeyUnavailable {};

// Fills the key with key_size bytes. Throws KeyUnavailable.
void derive_key(LockedBytes& key, ByteView password, const SealedHeader& header);

}  // namespace kelu::cipher
