// The exit statuses of the cipher commands. C ends with the first three; D with any.
#pragma once

namespace kelu {

enum CipherStatus : int {
    status_done = 0,             // C: sealed; D: the output is the plain form
    status_failed = 1,           // nothing was written (or, by hand, only the last sync failed)
    status_wrong_arguments = 2,
    status_not_deciphered = 3,   // a wrong password or a damaged file: the output is the notice form
    status_not_sealed = 4,       // the file is plain: the output is its bytes unchanged
};

}  // namespace kelu
