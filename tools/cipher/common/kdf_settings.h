// The cost of the Argon2id key derivation: what sealing uses and what unsealing accepts.
#pragma once

#include <cstdint>
#include <optional>

#include <sodium.h>

namespace kelu::cipher {

struct KdfSettings {
    std::uint64_t opslimit;
    std::uint64_t memlimit;  // bytes
};

// Three passes over 256 MiB: no cheaper for an attacker than scrypt at N = 2^18, r = 8.
inline constexpr KdfSettings default_kdf{3, 256ull << 20};
inline constexpr KdfSettings minimum_kdf{crypto_pwhash_argon2id_OPSLIMIT_MIN,
                                         crypto_pwhash_argon2id_MEMLIMIT_MIN};
// Above this a file's parameters are refused, so a crafted header cannot exhaust memory.
inline constexpr KdfSettings maximum_kdf{64, 1ull << 30};

bool within_limits(const KdfSettings& kdf);

// The cost for sealing from the values of KELU_KDF_OPSLIMIT and KELU_KDF_MEMLIMIT (null or
// empty: the default), held between the minimum and the maximum. Nothing for a value that
// is not a whole number.
std::optional<KdfSettings> sealing_kdf(const char* opslimit, const char* memlimit);

}  // namespace kelu::cipher
