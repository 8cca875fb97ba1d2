// Sealing the plain form under a password and opening it again, a chunk at a time.
#pragma once

#include <cstdint>
#include <optional>

#include "base/sealed/key_costs.h"
#include "base/text/code_page.h"
#include "common/passwords/key_derivation.h"
#include "common/passwords/secure_bytes.h"
#include "common/streams/byte_stream.h"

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
// records, and writes the plain form: from version 2 each chunk once its tag is checked,
// version 1 once the tag of its whole text is. A form that is cut short, longer than its
// last chunk, of a cost D does not take, or, where its size is known beforehand, of a
// size no whole form has, is damaged; the key is derived only for a sound header and
// such a size. Unless it is plain, the sink may hold the chunks that came before the
// failure. Reads at most a chunk ahead. Throws KeyUnavailable and StreamFailed.
Opened unseal(ByteSource& sealed, ByteSink& plain, ByteView password,
              std::optional<std::uint64_t> sealed_size = std::nullopt);

}  // namespace kelu::cipher
