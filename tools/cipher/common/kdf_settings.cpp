/*
 * Judges the Argon2id cost of a file and works out the cost for sealing. sealing_kdf passes each
 * text through setting, which falls back, refuses or clamps; within_limits only compares. Lanes
 * are settled first, because the least memory depends on them.
 */
#include "common/kdf_settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace kelu::cipher {

namespace {

// A decimal whole number; one too large for 64 bits counts as the largest.
std::optional<std::uint64_t> whole_number(const char* text) {
    // strtoull alone would take leading spaces and a sign, and turn "-1" into a huge number.
    if (text[0] < '0' || text[0] > '9') return std::nullopt;
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (*end != '\0') return std::nullopt;
    return errno == ERANGE ? UINT64_MAX : value;
}

enum class Setting { taken, not_a_number, below_default };

Setting setting(const char* text, std::uint64_t& value, std::uint64_t fallback, std::uint64_t low,
                std::uint64_t high, bool cheaper_allowed) {
    value = fallback;
    if (text == nullptr || text[0] == '\0') return Setting::taken;
    auto number = whole_number(text);
    if (!number) return Setting::not_a_number;
    // Compared before clamping: 2 passes are refused unless cheaper is allowed, while 50 become
    // 10.
    if (*number < fallback && !cheaper_allowed) return Setting::below_default;
    value = std::clamp(*number, low, high);
    return Setting::taken;
}

}  // namespace

bool within_limits(const KdfSettings& kdf) {
    // Lanes are capped before they are multiplied, so the product cannot overflow.
    return kdf.opslimit >= minimum_kdf.opslimit && kdf.opslimit <= maximum_kdf.opslimit &&
           kdf.lanes >= minimum_kdf.lanes && kdf.lanes <= maximum_kdf.lanes &&
           kdf.memlimit >= memory_per_lane_minimum * kdf.lanes && kdf.memlimit <= maximum_kdf.memlimit;
}

SealingCost sealing_kdf(const char* opslimit, const char* memlimit, const char* lanes, bool cheaper_allowed) {
    KdfSettings kdf{};
    // Even a refused text leaves the default in kdf.lanes, so the memory floor below has a sound
    // factor: 64 lanes need 524288 bytes.
    Setting lane_count = setting(lanes, kdf.lanes, default_kdf.lanes, minimum_kdf.lanes,
                                 maximum_sealing_kdf.lanes, true);
    Setting ops = setting(opslimit, kdf.opslimit, default_kdf.opslimit, minimum_kdf.opslimit,
                          maximum_sealing_kdf.opslimit, cheaper_allowed);
    Setting mem = setting(memlimit, kdf.memlimit, default_kdf.memlimit, memory_per_lane_minimum * kdf.lanes,
                          maximum_sealing_kdf.memlimit, cheaper_allowed);
    // Tested first, so a malformed value is reported ahead of a cheap one.
    if (ops == Setting::not_a_number || mem == Setting::not_a_number || lane_count == Setting::not_a_number)
        return {.refusal = "valor inválido em KELU_KDF_OPSLIMIT, KELU_KDF_MEMLIMIT ou KELU_KDF_LANES"};
    if (ops == Setting::below_default || mem == Setting::below_default)
        return {.refusal = "KELU_KDF_OPSLIMIT ou KELU_KDF_MEMLIMIT abaixo do padrão (3 passadas, "
                           "512 MiB): só as versões de teste aceitam um custo menor"};
    return {.kdf = kdf};
}

}  // namespace kelu::cipher
