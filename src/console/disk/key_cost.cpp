/*
 * Reads the three cost settings as text, refuses those that may not stand, and works out the cost
 * for sealing a document again. key_cost_refusal judges the settings alone. header_cost takes the
 * cost out of a sealed form's first bytes, and sealing_environment combines that cost with the
 * settings into NAME=value entries.
 */
#include "console/disk/key_cost.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace kelu {

namespace {

constexpr const char* passes_setting = "KELU_KDF_OPSLIMIT";
constexpr const char* memory_setting = "KELU_KDF_MEMLIMIT";
constexpr const char* lanes_setting = "KELU_KDF_LANES";

enum class Reading { unset, number, bad };

// A decimal whole number; one too large for 64 bits counts as the largest.
Reading read_setting(const std::string& text, std::uint64_t& value) {
    if (text.empty()) return Reading::unset;
    // strtoull would skip leading spaces and accept a sign, turning "-1" into a huge number, so
    // the first character must be a digit.
    if (text.front() < '0' || text.front() > '9') return Reading::bad;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an older ERANGE would
    // be mistaken for one.
    errno = 0;
    unsigned long long number = std::strtoull(text.c_str(), &end, 10);
    // Anything after the digits spoils the value: "3x" is bad, not 3.
    if (*end != '\0') return Reading::bad;
    value = errno == ERANGE ? UINT64_MAX : number;
    return Reading::number;
}

std::uint64_t little_endian(std::string_view bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    // Goes from the last byte to the first, so the bytes 01 02 give 2 * 256 + 1 = 513.
    for (std::size_t k = size; k-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
    return value;
}

#ifdef KELU_FAULT_HOOKS
constexpr bool low_cost_allowed = true;
#else
constexpr bool low_cost_allowed = false;
#endif

// The message that refuses one setting, if it is refused.
std::optional<std::string> refusal(const char* name, const std::string& text, std::uint64_t lowest) {
    std::uint64_t value = 0;
    Reading reading = read_setting(text, value);
    if (reading == Reading::bad) return std::string("kelu: ") + name + " não é um número inteiro.";
    if (reading == Reading::number && value < lowest && !low_cost_allowed)
        return std::string("kelu: ") + name + " pede um custo de chave abaixo do padrão (" +
               std::to_string(default_key_cost.passes) + " passagens sobre " +
               std::to_string(default_key_cost.memory >> 20) + " MiB); este kelu não o aceita.";
    return std::nullopt;
}

}  // namespace

// Reports only the first refusal, in the order passes, memory, lanes.
std::optional<std::string> key_cost_refusal(const KeyCostSetting& setting) {
    if (std::optional<std::string> passes = refusal(passes_setting, setting.passes, default_key_cost.passes))
        return passes;
    if (std::optional<std::string> memory = refusal(memory_setting, setting.memory, default_key_cost.memory))
        return memory;
    // Lanes change the wall time, not what a guess costs: any number stands.
    return refusal(lanes_setting, setting.lanes, 0);
}

std::optional<KeyCost> header_cost(std::string_view first_bytes) {
    // 21 bytes reach the end of the memory field (13 + 8), which is all that version 1 needs.
    if (first_bytes.size() < 21 || first_bytes.substr(0, 8) != "KELUSEAL") return std::nullopt;
    unsigned char version = static_cast<unsigned char>(first_bytes[8]);
    if (version == 1) return KeyCost{little_endian(first_bytes, 9, 4), little_endian(first_bytes, 13, 8), 1};
    // Version 2 also needs the byte at offset 21, hence 22.
    if (version != 2 || first_bytes.size() < 22) return std::nullopt;
    return KeyCost{little_endian(first_bytes, 9, 4), little_endian(first_bytes, 13, 8),
                   static_cast<unsigned char>(first_bytes[21])};
}

std::vector<std::string> sealing_environment(const KeyCostSetting& setting,
                                             const std::optional<KeyCost>& document_cost) {
    if (!document_cost) return {};
    KeyCost asked = default_key_cost;
    // Shared by the three readings and left untouched by an unset setting, so it may be used only
    // after Reading::number.
    std::uint64_t value = 0;
    Reading passes = read_setting(setting.passes, value);
    if (passes == Reading::bad) return {};  // C refuses it, as it would unchanged
    if (passes == Reading::number) asked.passes = value;
    Reading memory = read_setting(setting.memory, value);
    if (memory == Reading::bad) return {};
    if (memory == Reading::number) asked.memory = value;
    Reading lanes = read_setting(setting.lanes, value);
    if (lanes == Reading::bad) return {};
    if (lanes == Reading::number) asked.lanes = value;
    // Each part takes its own maximum. With no settings, a document of 5 passes, 256 MiB and 1
    // lane gives 5 passes, 536870912 bytes and 4 lanes: its own passes, the default for the rest.
    return {std::string(passes_setting) + "=" + std::to_string(std::max(asked.passes, document_cost->passes)),
            std::string(memory_setting) + "=" + std::to_string(std::max(asked.memory, document_cost->memory)),
            std::string(lanes_setting) + "=" + std::to_string(std::max(asked.lanes, document_cost->lanes))};
}

}  // namespace kelu
