/*
 * Hands the wiping to libsodium from a source file, so that the allocator's header does not need
 * sodium.h.
 */
#include "base/secrets/wiping_allocator.h"

#include <sodium.h>

namespace kelu {

void wipe_memory(void* data, std::size_t size) { sodium_memzero(data, size); }

}  // namespace kelu
