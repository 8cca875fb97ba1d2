// How D opens a file it holds whole: a sealed form is deciphered; a notice form whose
// inner bytes are a whole sealed form is opened as those bytes; a file that keeps to the
// plain rule (base/sealed_form.h) goes through unchanged; anything else is damaged.
#pragma once

#include <optional>

#include "base/cipher_status.h"
#include "common/byte_stream.h"
#include "common/secure_bytes.h"

namespace kelu::cipher {

struct Opening {
    // status_deciphered: the sink holds the plain form; status_not_deciphered: the notice
    // form of the sealed bytes; status_not_sealed: the file unchanged.
    CipherStatus status;
    // Not deciphered: whether the password may be at fault (the first authentication
    // failed) or the file is surely damaged.
    bool password_may_be_wrong = false;
};

// The password, and the form earlier versions made of the same typing, tried once when
// the first is refused; none when the two are the same. Throws KeyUnavailable and
// StreamFailed (the sink's).
Opening open_file(ByteView file, ByteView password, std::optional<ByteView> earlier, ByteSink& out);

}  // namespace kelu::cipher
