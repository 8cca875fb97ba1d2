// Deciphering a document's file with D into locked memory: nothing of it is kept until
// D has ended, since a document of the first version gives its text before its tag is
// checked. The file itself is only read.
#pragma once

#include "base/locked_memory.h"
#include "base/secret.h"
#include "console/sealing/cipher_filter.h"

namespace kelu {

enum class DocumentForm {
    deciphered,      // the text is the plain form
    not_deciphered,  // a wrong password or a damaged file: the text is D's notice form
    plain,           // the file was not sealed: the text is its bytes
};

struct Deciphered {
    DocumentForm form = DocumentForm::not_deciphered;
    LockedString text;
};

// D on the open file. A run that is to end stops it and ends as a break; a D that fails
// ends the run with "Device I/O error".
Deciphered decipher_file(int file, const CommandLine& d, const Secret& password, const RunWaits& waits);

}  // namespace kelu
