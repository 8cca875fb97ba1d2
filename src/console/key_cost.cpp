/*
 * Works out the key derivation cost from two sources: three environment settings and the first
 * bytes of a sealed document. key_cost_refusal turns a malformed or too low setting into a message
 * for the user, while header_cost gets the cost a document carries. sealing_environment joins the
 * two, taking the larger value of each part and giving NAME=value strings. Nothing is cached: the
 * settings are read from the environment again on each call.
 */
#include "console/key_cost.h"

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
Reading read_setting(const char* name, std::uint64_t& value) {
    const char* text = std::getenv(name);
    // A variable set to nothing counts as not set, so the default applies.
    if (text == nullptr || *text == '\0') return Reading::unset;
    // strtoull would skip leading blanks and take a sign, turning "-1" into a huge number, so the
    // first character must be a digit.
    if (*text < '0' || *text > '9') return Reading::bad;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success; an old ERANGE would
    // otherwise turn a good number into the largest.
    errno = 0;
    unsigned long long number = std::strtoull(text, &end, 10);
    if (*end != '\0') return Reading::bad;
    value = errno == ERANGE ? UINT64_MAX : number;
    return Reading::number;
}

// Goes from the last byte to the first, so the bytes 0, 1 give 0 * 256 + 1 and then 1 * 256 + 0 =
// 256. The caller makes sure that at + size lies within the bytes.
std::uint64_t little_endian(std::string_view bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t k = size; k-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
    return value;
}

#ifdef KELU_FAULT_HOOKS
// Lifts only the lower bound in key_cost_refusal; a setting that is no number is refused in either
// build.
constexpr bool low_cost_allowed = true;
#else
constexpr bool low_cost_allowed = false;
#endif

}  // namespace

std::optional<std::string> key_cost_refusal() {
    // Lanes change the wall time, not what a guess costs: any number stands.
    std::uint64_t lanes = 0;
    if (read_setting(lanes_setting, lanes) == Reading::bad)
        return std::string("kelu: ") + lanes_setting + " não é um número inteiro.";
    for (auto [name, lowest] : {std::pair{passes_setting, default_key_cost.passes},
                                std::pair{memory_setting, default_key_cost.memory}}) {
        std::uint64_t value = 0;
        Reading reading = read_setting(name, value);
        if (reading == Reading::bad)
            return std::string("kelu: ") + name + " não é um número inteiro.";
        if (reading == Reading::number && value < lowest && !low_cost_allowed)
            return std::string("kelu: ") + name + " pede um custo de chave abaixo do padrão (" +
                   std::to_string(default_key_cost.passes) + " passagens sobre " +
                   std::to_string(default_key_cost.memory >> 20) + " MiB); este kelu não o aceita.";
    }
    return std::nullopt;
}

std::optional<KeyCost> header_cost(std::string_view first_bytes) {
    // 21 bytes hold the 8 of the mark, 1 of version, 4 of passes and 8 of memory, so the reads
    // below stay inside.
    if (first_bytes.size() < 21 || first_bytes.substr(0, 8) != "KELUSEAL") return std::nullopt;
    unsigned char version = static_cast<unsigned char>(first_bytes[8]);
    // Version 1 has no lanes byte and counts as one lane; version 2 adds it at offset 21, hence
    // its minimum of 22 bytes.
    if (version == 1) return KeyCost{little_endian(first_bytes, 9, 4), little_endian(first_bytes, 13, 8), 1};
    if (version != 2 || first_bytes.size() < 22) return std::nullopt;
    return KeyCost{little_endian(first_bytes, 9, 4), little_endian(first_bytes, 13, 8),
                   static_cast<unsigned char>(first_bytes[21])};
}

// The list is empty when there is no document cost or when a setting is not a number; otherwise it
// has all three settings.
std::vector<std::string> sealing_environment(const std::optional<KeyCost>& document_cost) {
    if (!document_cost) return {};
    KeyCost setting = default_key_cost;
    std::uint64_t value = 0;
    Reading passes = read_setting(passes_setting, value);
    if (passes == Reading::bad) return {};  // C refuses it, as it would unchanged
    if (passes == Reading::number) setting.passes = value;
    Reading memory = read_setting(memory_setting, value);
    if (memory == Reading::bad) return {};
    if (memory == Reading::number) setting.memory = value;
    Reading lanes = read_setting(lanes_setting, value);
    if (lanes == Reading::bad) return {};
    if (lanes == Reading::number) setting.lanes = value;
    // The maximum is taken part by part: a setting of 3 passes and a document with 5 give 5,
    // whichever has more memory.
    return {std::string(passes_setting) + "=" + std::to_string(std::max(setting.passes, document_cost->passes)),
            std::string(memory_setting) + "=" + std::to_string(std::max(setting.memory, document_cost->memory)),
            std::string(lanes_setting) + "=" + std::to_string(std::max(setting.lanes, document_cost->lanes))};
}

}  // namespace kelu
