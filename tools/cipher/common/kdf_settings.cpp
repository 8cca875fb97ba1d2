#include "common/kdf_settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace kelu::cipher {

namespace {

// A decimal whole number; one too large for 64 bits counts as the largest.
std::optional<std::uint64_t> whole_number(const char* text) {
    if (text[0] < '0' || text[0] > '9') return std::nullopt;
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (*end != '\0') return std::nullopt;
    return errno == ERANGE ? UINT64_MAX : value;
}

std::optional<std::uint64_t> setting(const char* text, std::uint64_t fallback, std::uint64_t low,
                                     std::uint64_t high) {
    if (text == nullptr || text[0] == '\0') return fallback;
    auto value = whole_number(text);
    if (!value) return std::nullopt;
    return std::clamp(*value, low, high);
}

}  // namespace

bool within_limits(const KdfSettings& kdf) {
    return kdf.opslimit >= minimum_kdf.opslimit && kdf.opslimit <= maximum_kdf.opslimit &&
           kdf.memlimit >= minimum_kdf.memlimit && kdf.memlimit <= maximum_kdf.memlimit;
}

std::optional<KdfSettings> sealing_kdf(const char* opslimit, const char* memlimit) {
    auto ops = setting(opslimit, default_kdf.opslimit, minimum_kdf.opslimit, maximum_kdf.opslimit);
    auto mem = setting(memlimit, default_kdf.memlimit, minimum_kdf.memlimit, maximum_kdf.memlimit);
    if (!ops || !mem) return std::nullopt;
    return KdfSettings{*ops, *mem};
}

}  // namespace kelu::cipher
