// How D opens its input, reading it once, in order, a block at a time: a file that
// begins with the magic is deciphered chunk by chunk; a notice form whose inner bytes
// begin with the magic is opened as those bytes; a file that keeps to the plain rule
// (base/sealed/sealed_form.h) is copied as it is read; anything else is damaged.
//
// What is written before the verdict is only ever text whose tag checked out, or plain
// bytes that kept to the rule so far. Where the file cannot be opened, the output is
// restarted (a file by hand; a pipe cannot be) and given the notice form: the notice,
// then the sealed bytes read again from the input.
#pragma once

#include "base/sealed/cipher_status.h"
#include "common/passwords/secure_bytes.h"
#include "common/streams/byte_stream.h"

namespace kelu::cipher {

struct Opening {
    // status_done: the sink holds the plain form; status_not_deciphered: the notice
    // form of the sealed bytes, or the notice alone after a pipe too long to keep;
    // status_not_sealed: the file unchanged; status_failed: the file changed before it
    // could be given back.
    CipherStatus status;
    // Not deciphered: whether the password may be at fault (the first authentication
    // failed) or the file is surely damaged.
    bool password_may_be_wrong = false;
};

// utf8: the plain form deciphered is written in UTF-8. Throws KeyUnavailable and
// StreamFailed.
Opening open_input(RereadableSource& input, ByteView password, ByteSink& out, bool utf8);

}  // namespace kelu::cipher
