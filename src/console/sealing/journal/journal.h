// The journal of a document being written: the run's claim on the document's name, and
// the sealed blocks of its plain form. It is made when the name is taken, before any
// line, as a hidden file holding its header alone, and the run holds a write lock on it
// until the seal: that lock is the writers' lock, which every run sees, whatever its
// environment or user. Then each block that the file's 512-byte buffer gives out is
// sealed as one secretstream chunk and written at once; its sync follows on a thread of
// its own, a few blocks behind at most, so that Enter never waits for the disk. The key
// is a random one that never touches a disk: it lives in the kernel's keyring, with a
// timeout of its own. The next new document of that name in that folder, by the same
// user, takes the blocks up again. Where no key can be had, the journal still claims
// the name, and the lines stay in memory only. The form on disk: journal_form.h.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/os/locked_memory.h"
#include "console/system/files/sync_writer.h"
#include "console/system/folders/folder.h"
#include "console/system/keyring/keyring.h"
#include "console/system/machine/machine_place.h"

namespace kelu {

struct JournalIdentity {
    FolderIdentity folder;
    unsigned user = 0;
    std::string folded_name;  // the document's file name in capitals
    unsigned code_page = 437;
    MachinePlace place;       // where this run is
};

class Journal {
public:
    // How long a key lasts after its last block.
    static constexpr std::chrono::seconds key_timeout{30L * 24 * 3600};

    // The folder must outlive the journal. file_name: the document's file name.
    Journal(const Folder& folder, const std::string& file_name, JournalIdentity identity);
    // The run lets the name go: a journal that holds blocks stays, with its key, for the
    // next run to take up; one that holds none goes, and so does its key.
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Claims the name to write the document. The lines of a journal left by a run that
    // ended before its seal come into plain. Ends the run with "Permission denied" when
    // another run holds the name, "File already exists" when a journal is there that may
    // not be taken up or removed, and the error of making the file otherwise.
    void claim_for_writing(LockedString& plain);
    enum class Hold { held, held_elsewhere, not_made, lines_waiting };
    // Claims the name without writing a line (a document to be sealed on its return, or
    // leftovers to be taken up): a journal that lies there is locked and left as it is.
    // not_made: the claim's file could not be made (a read-only disk, say).
    Hold claim_to_hold();
    // Claims the name for a change of the document's password, without a key or a line:
    // the claim a killed change left (keyless, with no block) gives way to a fresh one,
    // which goes when the journal does. lines_waiting: a journal of a run that ended
    // before its seal lies there, left as it is for the next new document of that name.
    Hold claim_to_change();

    // The typed lines reach the disk: false where no key could be had, or once a block
    // found the key taken away.
    bool keyed() const { return key_serial_.has_value() && !key_gone_; }

    // Seals the block into the journal; ends the run on a failed write or sync.
    void append(std::string_view block);
    // Waits until every block written is synced (at most the usual limit); ends the run
    // on a failed sync.
    void wait_for_disk();
    // Once the document is sealed: the file (when it is still this run's) and its key go.
    void remove();

private:
    struct Keys;
    struct Fresh;
    enum class Verdict { taken_up, replace, left_alone };

    std::unique_ptr<Fresh> make_fresh(bool keyed);
    bool link_fresh(Fresh& fresh);
    UniqueFd lock_existing();
    Hold claim_keyless(bool for_change);
    bool bare_claim(int fd, bool modes_hold) const;
    Verdict judge(int fd, LockedString& lines, std::optional<KeySerial>& old_key, bool modes_hold);
    void replace_with(Fresh& fresh, int old_fd, std::optional<KeySerial> old_key);
    void become(std::unique_ptr<Fresh> fresh);
    std::string first_chunk_data(std::string_view header) const;
    std::optional<LockedString> own_journal(int fd, bool modes_hold) const;
    // False (and nothing sealed) where no key set the stream up.
    [[nodiscard]] bool seal_chunk(std::string& out, std::string_view block, bool first);
    void drop_key();
    void renew_key(KeySerial key);

    const Folder& folder_;
    std::string file_name_;
    JournalIdentity identity_;
    std::optional<Keyring> keyring_;
    LockedPtr<Keys> keys_;
    UniqueFd fd_;
    bool own_file_ = false;  // made by this run (a claim to hold may lock another's)
    std::optional<KeySerial> key_serial_;
    std::string header_;
    long chunks_ = 0;
    std::atomic<bool> key_gone_{false};  // set by the writer's thread
    std::unique_ptr<SyncWriter> writer_;
};

// The journal's file name for a document's file name: "." and the name in small
// letters, ".journal", so that DOC.DIR and doc.dir share one.
std::string journal_name(const std::string& file_name);

}  // namespace kelu
