/*
 * Maps private anonymous memory for one big work area, trimmed to a 2 MiB boundary, and counts the
 * cores in the process's affinity mask. Mapping and unmapping round the size up in the same way,
 * so the caller must pass the same size to both.
 */
#include "base/os/large_memory.h"

#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace kelu {

namespace {

constexpr std::uintptr_t huge_page = 2u << 20;

std::size_t whole_pages(std::size_t size) {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (size + page - 1) / page * page;
}

}  // namespace

void* map_large_memory(std::size_t size) {
    const std::size_t length = whole_pages(size);
    // The spare huge page ensures a boundary with length bytes behind it. A start 4 KiB past a
    // boundary gives back 2 MiB less 4 KiB in front and 4 KiB behind.
    const std::size_t mapped = length + huge_page;
    void* start = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) return nullptr;
    const auto begin = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t aligned = (begin + huge_page - 1) & ~(huge_page - 1);
    // The spare ends go back at once.
    if (aligned > begin) ::munmap(start, aligned - begin);
    if (begin + mapped > aligned + length)
        ::munmap(reinterpret_cast<void*>(aligned + length), begin + mapped - (aligned + length));
    void* used = reinterpret_cast<void*>(aligned);
    // Hints only: without them the memory works the same, in small pages.
    ::madvise(used, length, MADV_HUGEPAGE);
    ::madvise(used, length, MADV_DONTDUMP);
    return used;
}

void unmap_large_memory(void* memory, std::size_t size) { ::munmap(memory, whole_pages(size)); }

std::uint32_t usable_cores() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return static_cast<std::uint32_t>(std::max(CPU_COUNT(&set), 1));
}

}  // namespace kelu
