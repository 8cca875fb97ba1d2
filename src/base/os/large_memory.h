// Memory for a key derivation's large work area, and the cores it may run on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelu {

// At least size bytes on a huge-page boundary, marked for huge pages (filled in 2 MiB
// pages, it costs the kernel a few thousand faults instead of one every 4 KiB) and left
// out of core dumps; nullptr when it cannot be had.
void* map_large_memory(std::size_t size);
// Gives back what map_large_memory gave for that size.
void unmap_large_memory(void* memory, std::size_t size);

// The cores this process may run on: at least one.
std::uint32_t usable_cores();

}  // namespace kelu
