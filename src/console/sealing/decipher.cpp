/*
 * Runs D over an open descriptor, gathers its output in locked memory and turns its exit code into
 * the document's form.
 */
#include "console/sealing/decipher.h"

#include "base/cipher_status.h"
#include "console/model/error.h"

namespace kelu {

Deciphered decipher_file(int file, const CommandLine& d, const Secret& password, const RunWaits& waits) {
    Deciphered result;
    FilterEnd end = run_filter(decipher_command, d, password, {file, {}},
                               [&](std::string_view bytes) { result.text.append(bytes); }, waits);
    // Asked before the status is read: a D cut off by the run's end may have given only part of
    // the text.
    if (end.stopped || waits.ending()) throw KeluError::break_request();
    switch (end.status) {
    case status_deciphered: result.form = DocumentForm::deciphered; break;
    case status_not_deciphered: result.form = DocumentForm::not_deciphered; break;
    case status_not_sealed: result.form = DocumentForm::plain; break;
    default: fail(ErrorCode::device_io_error);
    }
    return result;
}

}  // namespace kelu
