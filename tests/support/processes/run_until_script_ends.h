// Runs a part of the program on the scripted device until it returns or the scripted
// keys run out while it waits for one.
#pragma once

#include <functional>
#include <optional>

#include "console/console.h"

namespace kelu::test {

// True when the call returned, false when the script ran out first.
bool returns_before_script_ends(const std::function<void()>& call);

// The whole program: its exit status, or nothing when the script ran out first.
std::optional<int> run_until_script_ends(Console& console);

}  // namespace kelu::test
