// Sealing the plain form under a password and opening it again.
#pragma once

#include "common/kdf_settings.h"
#include "common/secure_bytes.h"

namespace kelu::cipher {

// Out of memory for the key derivation: the one way sealing itself can fail.
struct KeyUnavailable {};

// The sealed form of the plain bytes, with a fresh salt and nonce.
// Throws KeyUnavailable.
Bytes seal(ByteView plain, ByteView password, const KdfSettings& kdf);

enum class Opened { plain, refused };

// Opens a file that has the sealed magic, with the key cost the file itself records.
// Refused: a wrong password, or a file that is damaged, truncated or of refused cost.
// Throws KeyUnavailable.
Opened unseal(ByteView sealed, ByteView password, Bytes& plain);

}  // namespace kelu::cipher
