// The sealed form as the commands' own older names had it, for tests written against
// them: the description itself is the base's (base/sealed_form.h, base/key_costs.h).
#pragma once

#include "base/sealed/sealed_form.h"
#include "common/passwords/secure_bytes.h"

namespace kelu::cipher {

using kelu::encode_header;
using kelu::SealedHeader;

// The dearest cost D takes in the version C writes.
inline constexpr KdfCost maximum_kdf = highest_kdf_costs[2].highest;
static_assert(highest_kdf_costs[2].version == sealed_version);

inline bool whole_sealed_file(ByteView file) { return kelu::whole_sealed_file(chars(file)); }

}  // namespace kelu::cipher
