// What earlier versions could leave beside a document when a run was killed: the
// temporary "name.tmp" (plain or sealed), hidden copies and outputs (".name.dir.XXXXXX",
// ".name.dir.sealed", ".name.tmp.XXXXXX", "..name.dir.dcheck.XXXXXX"), and notice forms
// (a notice line, Ctrl-Z, then the sealed bytes). One is removed only when it is provably
// redundant: it holds the document's plain form or the beginning of it, or a sealed form
// that deciphers with the password just typed to exactly that plain form. A document
// found plain whose sealed form is among them gets that sealed form back under its name.
// Anything else stays where it lies; a "name.tmp" that is not redundant ends the open
// with "File already exists", for the user to sort out as the manual says.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/secrets/secret.h"
#include "console/disk/document_place.h"
#include "console/sealing/ciphers/decipher.h"

namespace kelu {

// True when a file name is a leftover of the document's file name (in capitals).
bool is_earlier_leftover(const std::string& entry, const std::string& folded_name);

// True when the document has leftovers beside it.
bool has_leftovers(const DocumentPlace& place);

// Takes up the leftovers of a document deciphered or found plain, D deciphering them for
// a viewer's store of that capacity. A plain document that gets its sealed form back
// becomes a deciphered one. Beside a document longer than the viewer keeps, nothing is
// provably redundant.
void take_up_leftovers(const DocumentPlace& place, Deciphered& document, const CommandLine& d,
                       const Secret& password, const RunWaits& waits, std::size_t store_capacity);

// A notice form on disk whose sealed bytes are whole goes back to being those bytes,
// copied from the open file a block at a time. Gives true when it did; the file must
// then be opened again.
bool give_back_notice_form(const DocumentPlace& place, int file);

}  // namespace kelu
