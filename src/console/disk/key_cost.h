// The key cost of sealing (Argon2id passes, memory and lanes): as KELU_KDF_OPSLIMIT,
// KELU_KDF_MEMLIMIT and KELU_KDF_LANES ask for it, and as a sealed document's header
// holds it. Passes or memory below the default are for the test build only; a return
// never seals at less than the cost the document already had, nor in fewer lanes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelu {

struct KeyCost {
    std::uint64_t passes;
    std::uint64_t memory;  // bytes
    std::uint64_t lanes;
};

inline constexpr KeyCost default_key_cost{3, 512ull << 20, 4};

// The settings as the run was given them; empty when unset.
struct KeyCostSetting {
    std::string passes;  // KELU_KDF_OPSLIMIT
    std::string memory;  // KELU_KDF_MEMLIMIT
    std::string lanes;   // KELU_KDF_LANES
};

// The message (naming the program) that refuses the settings: a value that is not a
// whole number, or, outside the test build, passes or memory below the default. Nothing
// when they may stand.
std::optional<std::string> key_cost_refusal(const KeyCostSetting& setting);

// The cost in the first bytes of a sealed form: the magic "KELUSEAL", the version (1 or
// 2) at offset 8, the passes (32 bits) at 9 and the memory (64 bits) at 13, little
// endian, and in version 2 the lanes (8 bits) at 21; version 1 has one lane.
std::optional<KeyCost> header_cost(std::string_view first_bytes);
inline constexpr std::size_t header_cost_size = 22;

// The environment entries for C that seal at the larger of the setting and the
// document's own cost; none without a document cost.
std::vector<std::string> sealing_environment(const KeyCostSetting& setting,
                                             const std::optional<KeyCost>& document_cost);

}  // namespace kelu
