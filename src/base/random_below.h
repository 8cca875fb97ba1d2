// Random numbers from the system's source (through libsodium).
#pragma once

#include <cstdint>

namespace kelu {

// A number from 0 to bound - 1, each as likely as the others.
std::uint32_t random_below(std::uint32_t bound);

}  // namespace kelu
