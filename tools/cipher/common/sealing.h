// Sealing the plain form under a password and opening it again, a chunk at a time.
#pragma once

#include "base/code_page.h"
#include "base/key_costs.h"
#include "common/byte_stream.h"
#include "common/key_derivation.h"
#include "common/secure_bytes.h"

namespace kelu::cipher {

// Writes the sealed form (version 3, fresh salt, recording the plain form's code page) of
// the plain bytes from the source to its end. Throws KeyUnavailable and StreamFailed.
void seal(ByteSource& plain, ByteSink& sealed, ByteView password, const KdfCost& cost,
          CodePage code_page = CodePage::cp437);

enum class Opened {
    plain,
    refused,  // the first authentication failed: a wrong password, or a damaged file
    damaged,  // not a sound sealed form, or, the key being right, damaged further on
};

// Opens the sealed form (version 1, 2 or 3) that the source holds, with the key cost it
// records, and writes the plain form. A form that is cut short, longer than its last
// chunk, or of a cost D does not take is damaged. Unless it is plain, the sink may hold
// part of the plain form, and is to be restarted. Throws KeyUnavailable and StreamFailed.
Opened unseal(ByteSource& sealed, ByteSink& plain, ByteView password);

}  // namespace kelu::cipher
