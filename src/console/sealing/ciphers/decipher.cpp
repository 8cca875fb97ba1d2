/*
 * Runs D over an open file, gathers its output in a keeper bounded by the store capacity, and
 * turns D's end status into the document's form.
 */
#include "console/sealing/ciphers/decipher.h"

#include "base/sealed/cipher_status.h"
#include "base/sealed/sealed_form.h"
#include "console/model/error.h"

namespace kelu {

Deciphered decipher_file(int file, const CommandLine& d, const Secret& password, const RunWaits& waits,
                         std::size_t store_capacity) {
    Deciphered result;
    ViewKeeper keeper(store_capacity);
    FilterEnd end = run_filter(decipher_command, d, password, {file, {}},
                               [&](std::string_view bytes) { keeper.add(bytes); }, waits);
    // Checked before the status, since a D stopped midway gives no verdict; a run that is ending
    // breaks even when D finished.
    if (end.stopped || waits.ending()) throw KeluError::break_request();
    switch (end.status) {
    case status_done: result.form = DocumentForm::deciphered; break;
    case status_not_deciphered: result.form = DocumentForm::not_deciphered; break;
    case status_not_sealed: result.form = DocumentForm::plain; break;
    default: fail(ErrorCode::device_io_error);
    }
    result.text = keeper.take();
    // Whatever D gave before it found the file unsound, only the notice is shown.
    if (result.form == DocumentForm::not_deciphered) {
        result.text = KeptText{};
        result.text.bytes = notice_opening;
        // Not exact, so that the notice cannot pass for a plain form held whole.
        result.text.exact = false;
    }
    return result;
}

}  // namespace kelu
