// The Argon2id cost of a sealed form's key, in one table for C (the most it writes) and
// D (the most it accepts): D opens exactly the costs C can write, so a document sealed
// at the dearest cost always opens and a crafted header can make D spend no more than
// that seal did. The cost settings (KELU_KDF_OPSLIMIT, KELU_KDF_MEMLIMIT, KELU_KDF_LANES)
// are read here for C and for kelu, which refuses at its start what C would refuse.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelu {

struct KdfCost {
    std::uint64_t passes;
    std::uint64_t memory;  // bytes
    std::uint64_t lanes;
    bool operator==(const KdfCost&) const = default;
};

// Argon2id needs 8 KiB of memory for each lane at least.
inline constexpr std::uint64_t memory_per_lane = 8192;

// Three passes over 512 MiB in four lanes: twice the attacker's cost per guess of three
// passes over 256 MiB, in no more wall time on four cores.
inline constexpr KdfCost default_kdf_cost{3, 512ull << 20, 4};

// The dearest cost of each version: what C writes at most (version 3) or earlier
// versions wrote (version 1 in one lane, version 2), and what D accepts at most. The
// cheapest is one pass over 8 KiB a lane, in one lane.
struct VersionCost {
    unsigned char version;
    KdfCost highest;
};
inline constexpr VersionCost highest_kdf_costs[] = {
    {1, {10, 1ull << 30, 1}},
    {2, {10, 1ull << 30, 64}},
    {3, {10, 1ull << 30, 64}},
};

// The dearest cost of a version; none for a version the table does not hold.
std::optional<KdfCost> highest_kdf_cost(unsigned char version);

// Whether D takes a header of this version and cost: from the cheapest cost to the
// version's dearest, with at least 8 KiB of memory a lane.
bool kdf_cost_accepted(unsigned char version, const KdfCost& cost);

// The settings as a run is given them; empty when unset.
struct KdfSettings {
    std::string_view passes;  // KELU_KDF_OPSLIMIT
    std::string_view memory;  // KELU_KDF_MEMLIMIT, in bytes
    std::string_view lanes;   // KELU_KDF_LANES
};

// The settings as this process's environment gives them: kelu's settings and C read
// them here, the one place for them.
KdfSettings kdf_settings_from_environment();

// Passes or memory below the default make a document easier to attack: only the test
// build takes them.
#ifdef KELU_FAULT_HOOKS
inline constexpr bool cheaper_kdf_allowed = true;
#else
inline constexpr bool cheaper_kdf_allowed = false;
#endif

// The cost C seals at for the settings. An unset one is the default. A value that is not
// a whole number is refused; so are passes or memory below the default unless cheaper
// costs are allowed (they are then held at least at the cheapest cost); memory is at least
// 8 KiB a lane, and lanes below one are one, since lanes change the wall time, not what a
// guess costs. Anything above the dearest cost C writes is refused, never held lower.
// The refusal is a sentence naming the setting and, when it asks for a cost the program
// does not take, the program.
struct SealingCost {
    std::optional<KdfCost> cost;
    std::string refusal;
};
SealingCost sealing_cost(const KdfSettings& settings, std::string_view program,
                         bool cheaper_allowed = cheaper_kdf_allowed);

// The line, naming kelu, that refuses settings C would refuse; none when they stand.
std::optional<std::string> key_cost_refusal(const KdfSettings& settings);

}  // namespace kelu
