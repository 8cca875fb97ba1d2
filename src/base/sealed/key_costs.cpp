/*
 * Turns the three KELU_KDF settings into the cost for sealing, and judges a given cost against the
 * highest one listed for its version. Each setting's text goes through whole_number and then the
 * range checks, and the first that fails gives a refusal in place of a cost. key_cost_refusal runs
 * the same checks and keeps only the message.
 */
#include "base/sealed/key_costs.h"

#include <algorithm>
#include <cstdlib>

#include "base/sealed/sealed_form.h"

namespace kelu {

namespace {

// Unset is kept apart from bad: the first leaves the default in place, the second ends in a
// refusal.
enum class Reading { unset, number, bad };

// A decimal whole number; one too large for 64 bits counts as the largest.
Reading whole_number(std::string_view text, std::uint64_t& value) {
    if (text.empty()) return Reading::unset;
    std::uint64_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return Reading::bad;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so nothing wraps. After 1844674407370955161 a digit 5 still
        // fits, while a 6 gives UINT64_MAX, where any further digit leaves it.
        number = number > (UINT64_MAX - digit) / 10 ? UINT64_MAX : number * 10 + digit;
    }
    value = number;
    return Reading::number;
}

std::string mib(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

std::string refused(std::string_view program, std::string_view setting, const std::string& cost) {
    return std::string(setting) + " pede um custo de chave " + cost + "; este " + std::string(program) +
           " não o aceita.";
}

}  // namespace

std::optional<KdfCost> highest_kdf_cost(unsigned char version) {
    for (const VersionCost& entry : highest_kdf_costs)
        if (entry.version == version) return entry.highest;
    return std::nullopt;
}

bool kdf_cost_accepted(unsigned char version, const KdfCost& cost) {
    std::optional<KdfCost> highest = highest_kdf_cost(version);
    // A version without an entry is refused whatever the cost. The lanes are held to their highest
    // before they are multiplied for the memory's lower bound.
    return highest && cost.passes >= 1 && cost.passes <= highest->passes && cost.lanes >= 1 &&
           cost.lanes <= highest->lanes && cost.memory >= memory_per_lane * cost.lanes &&
           cost.memory <= highest->memory;
}

KdfSettings kdf_settings_from_environment() {
    // A variable that is not set and one set to nothing both become an empty view, read as unset.
    // The views point into the environment, so they hold only while it is unchanged.
    auto text_of = [](const char* name) {
        const char* value = std::getenv(name);
        return value == nullptr ? std::string_view() : std::string_view(value);
    };
    return {text_of("KELU_KDF_OPSLIMIT"), text_of("KELU_KDF_MEMLIMIT"), text_of("KELU_KDF_LANES")};
}

SealingCost sealing_cost(const KdfSettings& settings, std::string_view program, bool cheaper_allowed) {
    // Needs an entry for sealed_version in highest_kdf_costs, since the optional is not tested.
    const KdfCost highest = *highest_kdf_cost(sealed_version);
    const std::string below = "abaixo do padrão (" + std::to_string(default_kdf_cost.passes) + " passagens sobre " +
                              mib(default_kdf_cost.memory) + ")";
    const std::string above = "acima do mais alto (" + std::to_string(highest.passes) + " passagens sobre " +
                              mib(highest.memory) + ", " + std::to_string(highest.lanes) + " faixas)";
    struct Field {
        std::string_view setting, text;
        std::uint64_t& value;
        std::uint64_t fallback, highest;
        bool cheaper_is_cost;  // lanes are no cost: fewer are taken in any build
    };
    // Each field's value refers to a member of cost, so whole_number writes straight into it, and
    // an unset one keeps this default.
    KdfCost cost = default_kdf_cost;
    Field fields[] = {
        {"KELU_KDF_OPSLIMIT", settings.passes, cost.passes, default_kdf_cost.passes, highest.passes, true},
        {"KELU_KDF_MEMLIMIT", settings.memory, cost.memory, default_kdf_cost.memory, highest.memory, true},
        {"KELU_KDF_LANES", settings.lanes, cost.lanes, default_kdf_cost.lanes, highest.lanes, false},
    };
    for (Field& field : fields) {
        Reading reading = whole_number(field.text, field.value);
        if (reading == Reading::bad) return {{}, std::string(field.setting) + " não é um número inteiro."};
        if (reading == Reading::unset) continue;
        if (field.value > field.highest) return {{}, refused(program, field.setting, above)};
        if (field.value < field.fallback && field.cheaper_is_cost && !cheaper_allowed)
            return {{}, refused(program, field.setting, below)};
    }
    // A 0 that passed the checks becomes 1. Lanes are settled before memory, whose least amount
    // depends on them: 4 lanes raise it to at least 4 * memory_per_lane.
    cost.passes = std::max<std::uint64_t>(cost.passes, 1);
    cost.lanes = std::max<std::uint64_t>(cost.lanes, 1);
    cost.memory = std::max(cost.memory, memory_per_lane * cost.lanes);
    return {cost, {}};
}

std::optional<std::string> key_cost_refusal(const KdfSettings& settings) {
    SealingCost cost = sealing_cost(settings, "kelu");
    if (cost.cost) return std::nullopt;
    return "kelu: " + cost.refusal;
}

}  // namespace kelu
