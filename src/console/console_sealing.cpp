// Sealing and unsealing document files: the console names the document, and its
// sealing part does the rest.
#include "console/console.h"
#include "console/disk/disk_names.h"
#include "console/disk/files.h"
#include "console/model/document_file.h"
#include "console/sealing/document_seals.h"

namespace kelu {

void Console::seal_document(const Text& name, const Secret& password) {
    ResolvedName resolved = resolve_typed_name(document_file(disk_form(name)), Wildcards::refused);
    // Neither may be open, as for a rename.
    if (files_->is_open(resolved.full)) fail(ErrorCode::file_already_open);
    seals_->seal(resolved, password);
}

DocumentFound Console::unseal_document(const Text& name, const Secret& password) {
    ResolvedName resolved = resolve_typed_name(document_file(disk_form(name)), Wildcards::refused);
    return seals_->unseal(resolved, password) == DocumentForm::plain ? DocumentFound::plain : DocumentFound::sealed;
}

LockedLines Console::journaled_lines() const { return seals_->journaled_lines(); }

bool Console::journal_keeps_lines() const { return seals_->journal_keeps_lines(); }

}  // namespace kelu
