/*
 * Takes the smallest of a core bound, a memory bound when known, and the document count, then
 * raises it to one.
 */
#include "console/sealing/ciphers/deciphers_at_once.h"

#include <algorithm>
#include <cmath>

namespace kelu {

std::size_t deciphers_at_once(const DecipherLoad& load) {
    const double lanes = static_cast<double>(std::max<std::uint64_t>(load.lanes, 1));
    std::size_t count = static_cast<std::size_t>(std::max(1.0, std::ceil(load.cores * lanes_per_core / lanes)));
    if (load.memory) {
        const std::uint64_t margin = std::max(least_margin, *load.memory / 8);
        const std::uint64_t free = *load.memory > margin ? *load.memory - margin : 0;
        // With 1 GiB free the margin is 256 MiB; at 240 MiB a derivation, 768 / 256 lets three
        // run.
        count = std::min<std::size_t>(count, free / (load.memory_each + beside_derivation));
    }
    count = std::min(count, load.documents);
    return std::max<std::size_t>(count, 1);
}

}  // namespace kelu
