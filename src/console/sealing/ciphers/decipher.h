// Deciphering a document's file with D into locked memory. Of D's output only what the
// viewer can show is kept, and it is taken only once D has ended with its verdict on the
// whole file: what came before a failure is never shown. The file itself is only read.
#pragma once

#include <cstddef>

#include "base/os/locked_memory.h"
#include "base/secrets/secret.h"
#include "console/model/lines/view_keeper.h"
#include "console/sealing/ciphers/cipher_filter.h"

namespace kelu {

enum class DocumentForm {
    deciphered,      // the text is the plain form
    not_deciphered,  // a wrong password or a damaged file: the text is the notice alone
    plain,           // the file was not sealed: the text is its bytes
};

struct Deciphered {
    DocumentForm form = DocumentForm::not_deciphered;
    KeptText text;  // what the viewer shows of it
};

// D on the open file; store_capacity is the viewer's text store. A run that is to end
// stops it and ends as a break; a D that fails ends the run with "Device I/O error".
Deciphered decipher_file(int file, const CommandLine& d, const Secret& password, const RunWaits& waits,
                         std::size_t store_capacity);

}  // namespace kelu
