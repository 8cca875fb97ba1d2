/*
 * Sorts a file held in memory as sealed, plain or damaged and fills the sink to match. Each
 * undeciphered outcome goes through one helper, which first empties the sink, since an attempt may
 * have left part of the plain form there.
 */
#include "common/opening.h"

#include "base/sealed_form.h"
#include "common/memory_stream.h"
#include "common/sealing.h"

namespace kelu::cipher {

namespace {

Opening not_deciphered(ByteView sealed, ByteSink& out, bool password_may_be_wrong) {
    out.restart();
    out.write(bytes_of(notice_opening));
    out.write(sealed);
    return {status_not_deciphered, password_may_be_wrong};
}

Opened unsealed(ByteView sealed, ByteView password, ByteSink& out) {
    MemorySource source(sealed);
    return unseal(source, out, password);
}

}  // namespace

Opening open_file(ByteView file, ByteView password, std::optional<ByteView> earlier, ByteSink& out) {
    const std::size_t at = sealed_offset(chars(file));
    const ByteView sealed = file.subspan(at);
    if (at == 0 && !has_magic(chars(file))) {
        if (!plain_form(chars(file))) return not_deciphered(file, out, false);
        out.write(file);
        return {status_not_sealed};
    }
    // The key is derived only for a form that can be whole.
    if (!whole_sealed_file(chars(sealed))) return not_deciphered(sealed, out, false);
    Opened opened = unsealed(sealed, password, out);
    if (opened == Opened::refused && earlier) {
        // A refused version 1 form has already written its text, as its tag is checked last.
        out.restart();
        opened = unsealed(sealed, *earlier, out);
    }
    if (opened == Opened::plain) return {status_deciphered};
    // Damaged on the second try means the earlier form passed the first authentication, so the
    // password is not blamed.
    return not_deciphered(sealed, out, opened == Opened::refused);
}

}  // namespace kelu::cipher
