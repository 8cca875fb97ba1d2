// A document's password changed: the writer's claim on its name is taken (a journal
// with no key and no line), then D opens the file under the old password and its output
// goes into C under the new one as it comes (cipher_relay), C's sealed bytes into a new
// file that takes the name only once D and C both ended well, and the folder is synced.
// A kill at any moment leaves the old document or the new one, whole; beside it at most
// the claim and a private name of sealed bytes, which the next claim removes.
#pragma once

#include <memory>
#include <stdexcept>

#include "base/secrets/secret.h"
#include "console/disk/document_place.h"
#include "console/sealing/ciphers/cipher_filter.h"
#include "console/sealing/document_seals.h"

namespace kelu {

class Journal;

// Why a change is refused before anything is asked or run.
enum class ChangeRefusal {
    no_document,         // nothing, or no regular file, under the name
    not_writable,        // the folder (or the name in it) may not be changed by this user
    another_run_writes,  // a run holds the writer's claim on the name
    lines_waiting,       // a journal of a run killed before its seal waits for the next N
};

struct ChangeRefused : std::runtime_error {
    explicit ChangeRefused(ChangeRefusal why) : std::runtime_error("refused"), why(why) {}
    ChangeRefusal why;
};

class PasswordChange {
public:
    // Takes the document under the name, or throws ChangeRefused; other failures end the
    // run as KeluError. The folder is held from here on.
    PasswordChange(const ResolvedName& name, SealingSettings settings, RunWaits waits);
    ~PasswordChange();
    PasswordChange(const PasswordChange&) = delete;
    PasswordChange& operator=(const PasswordChange&) = delete;

    // The file was not sealed (the plain rule holds for it): no old password opens it.
    bool found_plain() const { return plain_; }

    enum class Outcome { changed, not_deciphered };
    // Seals the document under the new password in place of the old one; not_deciphered
    // (a wrong password or a damaged file) leaves the file as it is. A run that is to end
    // ends as a break; a cipher command that fails as "Device I/O error", nothing changed.
    Outcome change(const Secret& old_password, const Secret& new_password);

private:
    DocumentPlace place_;
    SealingSettings settings_;
    RunWaits waits_;
    std::unique_ptr<Journal> claim_;
    bool plain_ = false;
};

}  // namespace kelu
