// Sealing and unsealing documents: what the console's seal_document and unseal_document
// do, and what it keeps of a document in hand meanwhile. A deciphered document never
// lies on disk:
// - an opened document is deciphered by D into locked memory, of which the console keeps
//   what the viewer shows, and file 2 reads that; its file is never renamed, rewritten or
//   replaced, and nothing is sealed on its return, unless it was found plain, when it is
//   sealed then from that file;
// - a document being written lies in locked memory and in its sealed journal until C
//   seals it into a new file that takes its name only once whole, so that an older
//   document of that name stays until that moment.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/os/locked_memory.h"
#include "base/secrets/secret.h"
#include "console/disk/block_sink.h"
#include "console/disk/document_place.h"
#include "console/model/lines/view_keeper.h"
#include "console/model/names.h"
#include "console/model/text_store.h"
#include "console/run/command_search.h"
#include "console/sealing/ciphers/cipher_filter.h"
#include "console/sealing/ciphers/decipher.h"
#include "console/system/machine/machine_place.h"

namespace kelu {

struct SealingSettings {
    CommandSettings commands;  // where C and D are found
    CodePage code_page = CodePage::cp437;  // the code page of the run's texts
    std::size_t store_capacity = TextStore::default_capacity;  // the viewer's text store
};


class DocumentSeals {
public:
    DocumentSeals(SealingSettings settings, RunWaits waits);
    ~DocumentSeals();
    DocumentSeals(const DocumentSeals&) = delete;
    DocumentSeals& operator=(const DocumentSeals&) = delete;

    // A new document is to be written under the name: it is refused as opening it for
    // writing would be, and claimed by this run through its journal, made now; the
    // document itself is not touched. The blocks written go to the sink; a journal left
    // by a run that ended before its seal gives its blocks back first.
    BlockSink& begin_writing(const ResolvedName& name);
    // Those blocks' lines, as they were typed.
    LockedLines journaled_lines() const;
    // The blocks written reach the journal on disk (a key could be had for it).
    bool journal_keeps_lines() const;

    // D opens the document into memory; the form it was in.
    DocumentForm unseal(const ResolvedName& name, const Secret& password);
    // What file 2 reads for the name: what the viewer shows of the document unsealed
    // last; nothing for any other.
    const KeptText* opened_text(const ResolvedName& name) const;
    // File 2 is closed: the text is wiped, unless it waits for its seal.
    void close_opened();

    // Seals the document written under the name, or an opened one that was found plain:
    // the latter from the file it was opened from, every byte of it, and only while that
    // file is as it was when it was shown ("Path/File access error" else, and it stays).
    void seal(const ResolvedName& name, const Secret& password);

    // The run ends: everything in hand is wiped and let go (the journal keeps what was
    // written out).
    void drop_all() noexcept;

private:
    struct Writing;
    struct Opened;

    // before_taking_name may refuse the seal once C is done, before it takes the name.
    void seal_text(const DocumentPlace& place, const FilterInput& plain, const Secret& password,
                   const std::function<void()>& before_taking_name = {});
    void check_as_shown(const Opened& opened) const;
    std::unique_ptr<class Journal> journal_of(const DocumentPlace& place) const;

    SealingSettings settings_;
    RunWaits waits_;
    MachinePlace place_;
    LockedPtr<Writing> writing_;
    LockedPtr<Opened> opened_;
};

}  // namespace kelu
