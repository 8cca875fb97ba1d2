/*
 * Leaves the draw to randombytes_uniform, which avoids a plain modulo's bias.
 */
#include "base/random_below.h"

#include <sodium.h>

namespace kelu {

std::uint32_t random_below(std::uint32_t bound) { return randombytes_uniform(bound); }

}  // namespace kelu
