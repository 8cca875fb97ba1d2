// The cost of the Argon2id key derivation: what sealing uses and what unsealing accepts.
#pragma once

#include <cstdint>
#include <optional>

namespace kelu::cipher {

struct KdfSettings {
    std::uint64_t opslimit;  // passes
    std::uint64_t memlimit;  // bytes
    std::uint64_t lanes = 1;
};

// Argon2id needs 8 KiB of memory for each lane at least.
inline constexpr std::uint64_t memory_per_lane_minimum = 8192;

// Three passes over 512 MiB in four lanes: twice the attacker's cost per guess of three
// passes over 256 MiB, in no more wall time on four cores.
inline constexpr KdfSettings default_kdf{3, 512ull << 20, 4};
inline constexpr KdfSettings minimum_kdf{1, memory_per_lane_minimum, 1};
// The dearest cost sealing can be set to: ten passes over 1 GiB, some seconds.
inline constexpr KdfSettings maximum_sealing_kdf{10, 1ull << 30, 64};
// Above this a file's cost is refused, so that a crafted header can neither exhaust memory
// nor hold the processor for long. A little above what sealing makes, so that a file
// sealed at the dearest cost always opens.
inline constexpr KdfSettings maximum_kdf{maximum_sealing_kdf.opslimit + 2,
                                         maximum_sealing_kdf.memlimit + (256ull << 20), 64};

// Whether unsealing accepts a file of this cost: within the caps, and at least the
// memory its lanes need.
bool within_limits(const KdfSettings& kdf);

// The cost for sealing from the values of KELU_KDF_OPSLIMIT, KELU_KDF_MEMLIMIT and
// KELU_KDF_LANES (null or empty: the default), each held at most at the dearest sealing
// cost, and the memory at least at what the lanes need. Lanes change the wall time, not
// what a guess costs, so any number of them from 1 to 64 is taken. Passes or memory below
// the default are taken (held at least at the library's minimum) only when cheaper is
// allowed, as in test builds; otherwise they are refused.
struct SealingCost {
    std::optional<KdfSettings> kdf = {};
    const char* refusal = nullptr;  // why there is no cost, in Portuguese
};
SealingCost sealing_kdf(const char* opslimit, const char* memlimit, const char* lanes, bool cheaper_allowed);

}  // namespace kelu::cipher
