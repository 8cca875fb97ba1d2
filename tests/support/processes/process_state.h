// Looking at other processes through /proc, for tests that start and stop them.
#pragma once

#include <sys/types.h>

#include <vector>

namespace kelu::test {

// The process has ended: gone, or a zombie that nobody reaps.
bool process_ended(pid_t pid);

// The processes whose parent is this one, now.
std::vector<pid_t> children_of(pid_t parent);

}  // namespace kelu::test
