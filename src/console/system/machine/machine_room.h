// What this process may use of the machine now: its cores (CPU affinity, and the cgroup's
// cpu.max quota) and its memory (MemAvailable, and the cgroup's memory.max less
// memory.current). A figure the system does not give is left out.
#pragma once

#include <cstdint>
#include <optional>

namespace kelu {

struct MachineRoom {
    double cores = 1;                     // at least one
    std::optional<std::uint64_t> memory;  // bytes free for new work, the lower of the two
};

MachineRoom machine_room();

}  // namespace kelu
