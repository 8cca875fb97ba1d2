// D and C run at once, D's output going into C's input as it comes, byte for byte,
// through a buffer of a few chunks in locked memory: a document passes from one
// password to another without its plain form ever whole in memory or anywhere on disk.
// Both are started from this thread, and both die with this program.
#pragma once

#include <functional>
#include <string_view>

#include "base/secrets/secret.h"
#include "console/sealing/ciphers/cipher_filter.h"

namespace kelu {

struct RelayEnd {
    FilterEnd d, c;
    bool all_passed = false;  // every byte D gave out went into C before C ended
};

// D on the open file under the old password, its output into C under the new one, and
// C's output to the sink as it comes. A run that is to end stops both. A start that
// fails ends the run ("Out of memory" or "Illegal function call").
RelayEnd relay_through(const CommandLine& d, const Secret& old_password, int file, const CommandLine& c,
                       const Secret& new_password, const std::function<void(std::string_view)>& sealed,
                       const RunWaits& waits);

}  // namespace kelu
