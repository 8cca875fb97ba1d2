// How many D a search runs at once. A derivation's lanes are threads that mostly wait on
// memory, so more lanes than cores still gain: two lanes a core, rounded up, come within
// a few hundredths of the machine's limit (measured: bench/README.md). Their memory must fit what the machine has free, less a margin, so
// that no derivation goes to swap. Never more than the documents, never fewer than one.
#pragma once

#include <cstdint>
#include <optional>

namespace kelu {

struct DecipherLoad {
    double cores = 1;                     // the cores this process may use
    std::optional<std::uint64_t> memory;  // bytes free for new work; none when unknown
    std::uint64_t lanes = 1;              // the most lanes of the documents' headers
    std::uint64_t memory_each = 0;        // the most memory of their headers, bytes
    std::size_t documents = 0;
};

// Lanes a core takes at once, and the memory kept free: an eighth of what is free, and
// at least 256 MiB.
inline constexpr double lanes_per_core = 2.0;
inline constexpr std::uint64_t least_margin = 256ull << 20;
// What one D needs besides its derivation: the program, a few chunks, the document.
inline constexpr std::uint64_t beside_derivation = 16ull << 20;

std::size_t deciphers_at_once(const DecipherLoad& load);

}  // namespace kelu
