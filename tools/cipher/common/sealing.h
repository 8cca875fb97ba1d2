// Sealing the plain form under a password and opening it again, a chunk at a time.
#pragma once

#include "common/byte_stream.h"
#include "common/kdf_settings.h"
#include "common/key_derivation.h"
#include "common/secure_bytes.h"

namespace kelu::cipher {

// Writes the sealed form (version 2, fresh salt) of the plain bytes from where the source
// stands to its end. Throws KeyUnavailable and StreamFailed.
void seal(ByteSource& plain, ByteSink& sealed, ByteView password, const KdfSettings& kdf);

enum class Opened { plain, refused };

// Opens the sealed form (version 1 or 2) that begins where the source stands, with the
// key cost it records, and writes the plain form. Refused: a wrong password, or a file
// that is damaged, cut short, longer than its last chunk, or of refused cost; the sink
// may then hold part of the plain form, and is to be restarted. Throws KeyUnavailable
// and StreamFailed.
Opened unseal(ByteSource& sealed, ByteSink& plain, ByteView password);

}  // namespace kelu::cipher
