/*
 * Reseals a document by piping it through D and then C into a new file that replaces the old one
 * at the end. The constructor does the checks, takes the claim and finds out whether the file is
 * plain; change relies on both the claim and that finding. A wrong password leaves claim and
 * document as they were, so change may be called again with another one.
 */
#include "console/sealing/password_change.h"

#include <array>

#include "base/os/locked_memory.h"
#include "base/sealed/cipher_status.h"
#include "base/sealed/sealed_form.h"
#include "console/model/error.h"
#include "console/sealing/ciphers/cipher_relay.h"
#include "console/sealing/journal/journal.h"
#include "console/sealing/new_file.h"
#include "console/system/files/io.h"
#include "console/system/machine/machine_place.h"

namespace kelu {

namespace {

// The document's folder; a folder of the name that is not there is no document.
DocumentPlace place_of(const ResolvedName& name) {
    try {
        return document_place(name);
    } catch (const KeluError& error) {
        // Only a missing folder becomes a refusal the caller can tell apart; any other error goes
        // on unchanged.
        if (error.number() == static_cast<int>(ErrorCode::path_not_found)) throw ChangeRefused(ChangeRefusal::no_document);
        throw;
    }
}

// The plain rule over the whole file, a block at a time in locked memory.
bool file_is_plain(int fd) {
    auto block = make_locked<std::array<char, 16384>>();
    PlainRule rule;
    for (;;) {
        const ssize_t got = read_some(fd, block->data(), block->size());
        if (got < 0) fail(ErrorCode::device_io_error);
        if (got == 0) return rule.kept();
        // A block that breaks the rule settles the answer, so the rest is not read; a file that
        // passes block by block is still judged as a whole by kept at its end.
        if (!rule.take(std::string_view(block->data(), static_cast<std::size_t>(got)))) return false;
    }
}

}  // namespace

PasswordChange::PasswordChange(const ResolvedName& name, SealingSettings settings, RunWaits waits)
    : place_(place_of(name)), settings_(std::move(settings)), waits_(std::move(waits)) {
    const Entry entry = place_.folder.entry(place_.file_name);
    if (entry.kind == EntryKind::failed) fail(ErrorCode::path_file_access_error);
    if (entry.kind != EntryKind::regular) throw ChangeRefused(ChangeRefusal::no_document);
    if (!place_.folder.may_change() || !place_.folder.may_replace(place_.file_name))
        throw ChangeRefused(ChangeRefusal::not_writable);
    // The claim comes after the checks that only look, so a refusal up to here has made no
    // journal.
    claim_ = std::make_unique<Journal>(place_.folder, place_.file_name,
                                       JournalIdentity{place_.folder.identity(), this_user(), place_.folded_name,
                                                       number_of(settings_.code_page), this_machine_place()});
    // The claim must be held before the private names are removed below: without it, one of them
    // could be the file another run is writing.
    switch (claim_->claim_to_change()) {
    case Journal::Hold::held: break;
    case Journal::Hold::held_elsewhere: throw ChangeRefused(ChangeRefusal::another_run_writes);
    case Journal::Hold::lines_waiting: throw ChangeRefused(ChangeRefusal::lines_waiting);
    case Journal::Hold::not_made: throw ChangeRefused(ChangeRefusal::not_writable);
    }
    // What a seal or a change killed before its rename left holds only sealed bytes.
    remove_private_names(place_.folder, place_.file_name);
    OpenedFile file = place_.folder.open_regular(place_.file_name);
    if (!file) throw ChangeRefused(ChangeRefusal::no_document);
    const std::optional<std::string> start = read_start(file.fd.get(), code_page_bytes_needed);
    if (!start) fail(ErrorCode::device_io_error);
    // The cheap tests on the first bytes come first, and the whole file is read only if they find
    // no seal. read_start left the offset at 0, so file_is_plain sees the file from its first
    // byte.
    plain_ = !has_magic(*start) && sealed_offset(*start) == 0 && file_is_plain(file.fd.get());
}

// Defined here because the header only declares Journal, and unique_ptr needs the whole type to
// delete it.
PasswordChange::~PasswordChange() = default;

PasswordChange::Outcome PasswordChange::change(const Secret& old_password, const Secret& new_password) {
    // Opened afresh for each attempt, so that D reads from the start whatever an earlier attempt
    // or the plain check has consumed.
    OpenedFile file = place_.folder.open_regular(place_.file_name);
    if (!file) fail(file.not_regular ? ErrorCode::path_file_access_error : ErrorCode::file_not_found);
    // C seals the text in the code page its header records; one found plain is the run's.
    const std::optional<std::string> start = read_start(file.fd.get(), code_page_bytes_needed);
    if (!start) fail(ErrorCode::device_io_error);
    const CodePage page = plain_ ? settings_.code_page : recorded_code_page(*start).value_or(CodePage::cp437);
    const CommandLine d = cipher_command_line(decipher_command, settings_.commands);
    const CommandLine c = cipher_command_line(encipher_command, settings_.commands, page);

    NewFile sealed(place_.folder, place_.file_name);
    const RelayEnd end = relay_through(d, old_password, file.fd.get(), c, new_password,
                                       [&](std::string_view bytes) { sealed.write(bytes); }, waits_);
    // A break is looked for first, so a run that is ending is not reported as a wrong password or
    // a device error.
    if (end.d.stopped || waits_.ending()) throw KeluError::break_request();
    if (end.d.status == status_not_deciphered) return Outcome::not_deciphered;
    // For a plain file the good ending of D is status_not_sealed, and status_done would be an
    // error; for a sealed one it is the reverse.
    const int whole = plain_ ? status_not_sealed : status_done;
    if (end.d.status != whole || end.c.status != 0 || !end.all_passed) fail(ErrorCode::device_io_error);
    // The name still leads to the file D read: the claim kept every writer away.
    sealed.put_in_place_of(file.fd.get());
    // Given up only once the new file has the name, so the claim covers the whole replacement.
    claim_->remove();
    return Outcome::changed;
}

}  // namespace kelu
