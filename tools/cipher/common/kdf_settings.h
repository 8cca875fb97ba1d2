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
// The dearest cost sealing can be set to: ten passes over 1 GiB, some seconds.
inline constexpr KdfSettings maximum_sealing_kdf{10, 1ull << 30};
// Above this a file's cost is refused, so that a crafted header can neither exhaust memory
// nor hold the processor for long. A little above what sealing makes, so that a file
// sealed at the dearest cost always opens.
inline constexpr KdfSettings maximum_kdf{maximum_sealing_kdf.opslimit + 2,
                                         maximum_sealing_kdf.memlimit + (256ull << 20)};

// Whether unsealing accepts a file of this cost.
bool within_limits(const KdfSettings& kdf);

// The cost for sealing from the values of KELU_KDF_OPSLIMIT and KELU_KDF_MEMLIMIT (null or
// empty: the default), each held at most at the dearest sealing cost. Below the default a
// value is taken (held at least at the library's minimum) only when cheaper is allowed,
// as in test builds; otherwise it is refused.
struct SealingCost {
    std::optional<KdfSettings> kdf = {};
    const char* refusal = nullptr;  // why there is no cost, in Portuguese
};
SealingCost sealing_kdf(const char* opslimit, const char* memlimit, bool cheaper_allowed);

}  // namespace kelu::cipher
