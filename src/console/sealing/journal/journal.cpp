#include "console/sealing/journal/journal.h"

#include <sodium.h>

#include <array>
#include <cerrno>

#include "base/os/fault_hook.h"
#include "base/sealed/little_endian.h"
#include "base/text/code_page.h"
#include "console/disk/errno_errors.h"
#include "console/model/error.h"
#include "console/model/names.h"
#include "console/sealing/journal/journal_form.h"
#include "console/sealing/new_file.h"
#include "console/system/files/file_lock.h"
#include "console/system/files/io.h"
#include "console/system/processes/child_process.h"

namespace kelu {

namespace {

using Stream = crypto_secretstream_xchacha20poly1305_state;
constexpr std::size_t key_size = crypto_secretstream_xchacha20poly1305_KEYBYTES;
constexpr std::size_t stream_header_size = crypto_secretstream_xchacha20poly1305_HEADERBYTES;
constexpr std::size_t chunk_overhead = crypto_secretstream_xchacha20poly1305_ABYTES;
// A journal that keeps changing under a run that looks at it is taken by another.
constexpr int most_looks = 8;

const unsigned char* bytes_of(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

[[noreturn]] void fail_writing(int error) { fail(file_error(FileAction::transfer, error, false)); }

// Where the file system locks nothing (ENOLCK), the name is claimed by the file alone.
bool locked_or_no_locks(int fd) {
    switch (try_lock_file(fd)) {
    case FileLock::taken: return true;
    case FileLock::held_elsewhere: return false;
    case FileLock::failed: return true;
    }
    return false;
}

}  // namespace

struct Journal::Keys {
    std::array<unsigned char, key_size> key{};
    Stream stream{};
    bool pushing = false;  // the stream was set up under the key
    std::array<unsigned char, key_size> old_key{};
    Stream old_stream{};
};

struct Journal::Fresh {
    NewFile file;
    bool modes_hold = true;  // the file system kept the mode it was given
    Fresh(const Folder& folder, const std::string& name) : file(folder, name) {}
};

std::string journal_name(const std::string& file_name) { return "." + small_letters(file_name) + ".journal"; }

Journal::Journal(const Folder& folder, const std::string& file_name, JournalIdentity identity)
    : folder_(folder), file_name_(journal_name(file_name)), identity_(std::move(identity)),
      keyring_(Keyring::open()), keys_(make_locked<Keys>()) {}

Journal::~Journal() {
    writer_.reset();
    const bool named = own_file_ && folder_.holds(file_name_, fd_.get());
    if (named && (chunks_ == 0 || !keyed())) {
        if (folder_.remove(file_name_)) folder_.sync();
    }
    // The key stays only with blocks that a next run can still find (not those of a
    // journal removed meanwhile, with its folder say).
    if (chunks_ == 0 || !named) drop_key();
}

void Journal::drop_key() {
    if (key_serial_ && keyring_) keyring_->invalidate(*key_serial_);
    key_serial_.reset();
}

// What the first chunk binds: the header, where the journal lies and whose it is.
std::string Journal::first_chunk_data(std::string_view header) const {
    std::string associated(header);
    append_little_endian(associated, identity_.folder.device, 8);
    append_little_endian(associated, identity_.folder.inode, 8);
    append_little_endian(associated, identity_.user, 4);
    return associated + identity_.folded_name;
}

// Nothing is sealed under a stream that no key set up: its state would be all zeros,
// which anyone can open.
bool Journal::seal_chunk(std::string& out, std::string_view block, bool first) {
    if (!keys_->pushing) return false;
    const std::string associated = first ? first_chunk_data(header_) : std::string();
    LockedString chunk(block.size() + chunk_overhead, '\0');
    unsigned long long length = 0;
    crypto_secretstream_xchacha20poly1305_push(&keys_->stream, reinterpret_cast<unsigned char*>(chunk.data()), &length,
                                               bytes_of(block), block.size(), bytes_of(associated), associated.size(),
                                               crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
    append_record(out, std::string_view(chunk.data(), static_cast<std::size_t>(length)));
    return true;
}

// A new journal with its header and no chunk, locked, with no name yet: keyed when a
// key could be added to the keyring.
std::unique_ptr<Journal::Fresh> Journal::make_fresh(bool keyed) {
    auto fresh = std::make_unique<Fresh>(folder_, file_name_);
    locked_or_no_locks(fresh->file.fd());
    fresh->modes_hold = modes_kept(fresh->file.fd());

    JournalHeader header;
    header.code_page = identity_.code_page;
    header.place = identity_.place;
    header.key_id.assign(journal_key_id_size, '\0');
    header.stream_header.assign(stream_header_size, '\0');
    // The key comes once the file is there: a folder where nothing can be made leaves none.
    if (keyed && keyring_) {
        randombytes_buf(header.key_id.data(), header.key_id.size());
        randombytes_buf(keys_->key.data(), key_size);
        key_serial_ = keyring_->add(journal_key_description(header.key_id), keys_->key.data(), key_size, key_timeout);
    }
    header.keyed = key_serial_.has_value();
    if (header.keyed) {
        crypto_secretstream_xchacha20poly1305_init_push(
            &keys_->stream, reinterpret_cast<unsigned char*>(header.stream_header.data()), keys_->key.data());
        keys_->pushing = true;
    }
    header_ = header_bytes(header);
    fresh->file.write(header_);
    return fresh;
}

bool Journal::link_fresh(Fresh& fresh) { return fresh.file.link_in_place(); }

void Journal::become(std::unique_ptr<Fresh> fresh) {
    fd_ = fresh->file.take_fd();
    own_file_ = true;
    if (keyed()) {
        // The key is renewed after each sync, off the typing path.
        writer_ = std::make_unique<SyncWriter>(fd_.get(), [this, key = *key_serial_] { renew_key(key); });
        if (!*writer_) writer_.reset();
    }
    // Sealed bytes only: what a seal or a rewrite killed before its rename left.
    remove_private_names(folder_, file_name_);
}

// The journal under the name, locked by this run; nothing when it went or changed
// meanwhile (look again).
UniqueFd Journal::lock_existing() {
    OpenedFile found = folder_.open_regular_for_update(file_name_);
    if (!found) {
        if (found.not_regular) fail(ErrorCode::file_already_exists);
        if (found.error == ENOENT) return {};
        // Another user's: it may be in use, and it is not this run's to judge.
        if (found.error == EACCES || found.error == EPERM) fail(ErrorCode::permission_denied);
        fail(file_error(FileAction::open_for_writing, found.error, false));
    }
    if (!locked_or_no_locks(found.fd.get())) fail(ErrorCode::permission_denied);
    if (!folder_.holds(file_name_, found.fd.get())) return {};
    return std::move(found.fd);
}

void Journal::replace_with(Fresh& fresh, int old_fd, std::optional<KeySerial> old_key) {
    fresh.file.put_in_place_of(old_fd);
    if (old_key && keyring_) keyring_->invalidate(*old_key);
}

// What a journal that no run holds is to this run.
// The bytes of a journal this run may judge: this user's, within a journal's bound, and,
// where modes are kept, open to no one else (others could have changed it).
std::optional<LockedString> Journal::own_journal(int fd, bool modes_hold) const {
    const std::optional<FileMarks> status = regular_file_marks(fd);
    if (!status || status->owner != identity_.user || status->size > largest_journal()) return std::nullopt;
    if (modes_hold && (status->mode & 077) != 0) return std::nullopt;
    return read_to_end(fd, largest_journal());
}

Journal::Verdict Journal::judge(int fd, LockedString& lines, std::optional<KeySerial>& old_key, bool modes_hold) {
    const std::optional<LockedString> bytes = own_journal(fd, modes_hold);
    if (!bytes) return Verdict::left_alone;
    const std::string_view file(*bytes);
    const auto read = read_header(file);
    if (!read) return Verdict::left_alone;
    const auto& [header, header_size] = *read;
    if (header.version >= 2) {
        if (!header.keyed) return Verdict::replace;
        // A key lives in one boot of one machine, seen from its own user namespace.
        if (header.place.machine != identity_.place.machine) return Verdict::left_alone;
        if (header.place.boot != identity_.place.boot) return Verdict::replace;
        if (header.place.user_namespace != identity_.place.user_namespace) return Verdict::left_alone;
    }
    if (!keyring_) return Verdict::left_alone;
    KeySerial serial = 0;
    switch (keyring_->find(journal_key_description(header.key_id), keys_->old_key.data(), key_size, &serial)) {
    case KeyLookup::found: break;
    // Where every file seems to have one owner, another's journal may look like this one's.
    case KeyLookup::gone: return modes_hold ? Verdict::replace : Verdict::left_alone;
    case KeyLookup::unavailable: return Verdict::left_alone;
    }
    old_key = serial;
    if (crypto_secretstream_xchacha20poly1305_init_pull(&keys_->old_stream, bytes_of(header.stream_header),
                                                        keys_->old_key.data()) != 0)
        return Verdict::left_alone;
    const Records records = read_records(file.substr(header_size), chunk_overhead);
    if (records.damaged) return Verdict::left_alone;

    const std::string associated = first_chunk_data(file.substr(0, header_size));
    LockedString recovered;
    for (std::size_t k = 0; k < records.chunks.size(); ++k) {
        const std::string_view chunk = records.chunks[k];
        LockedString block(chunk.size() - chunk_overhead, '\0');
        unsigned long long got = 0;
        unsigned char tag = 0;
        const bool first = k == 0;
        if (crypto_secretstream_xchacha20poly1305_pull(&keys_->old_stream, reinterpret_cast<unsigned char*>(block.data()),
                                                       &got, &tag, bytes_of(chunk), chunk.size(),
                                                       first ? bytes_of(associated) : nullptr,
                                                       first ? associated.size() : 0) != 0 ||
            tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE) {
            // The last record may be one that a crash left half on the disk.
            if (k + 1 == records.chunks.size() && k > 0) break;
            return Verdict::left_alone;
        }
        recovered.append(block.data(), static_cast<std::size_t>(got));
    }
    // Only whole lines come back: a line cut by the end of the last block would run into
    // the next one typed.
    const std::size_t whole = std::string_view(recovered).rfind("\r\n");
    recovered.resize(whole == std::string_view::npos ? 0 : whole + 2);
    // Lines journaled under the other code page go on in this run's, in their nearest forms.
    const CodePage journaled = code_page_numbered(header.code_page).value_or(CodePage::cp437);
    const CodePage run_page = code_page_numbered(identity_.code_page).value_or(CodePage::cp437);
    if (journaled != run_page) append_converted(lines, recovered, journaled, run_page);
    else lines.append(recovered);
    return Verdict::taken_up;
}

void Journal::claim_for_writing(LockedString& plain) {
    std::unique_ptr<Fresh> fresh = make_fresh(true);
    for (int look = 0; look < most_looks; ++look) {
        if (link_fresh(*fresh)) {
            become(std::move(fresh));
            return;
        }
        UniqueFd old = lock_existing();
        if (!old) continue;
        LockedString lines;
        std::optional<KeySerial> old_key;
        switch (judge(old.get(), lines, old_key, fresh->modes_hold)) {
        case Verdict::left_alone: fail(ErrorCode::file_already_exists);
        case Verdict::replace: break;
        case Verdict::taken_up: {
            // Written again under the fresh key: an older copy put back is no longer current.
            // Without a key the lines stay in memory only, as the user is told.
            std::string records;
            for (std::size_t at = 0; keyed() && at < lines.size(); at += journal_block) {
                if (!seal_chunk(records, std::string_view(lines).substr(at, journal_block), at == 0)) break;
                ++chunks_;
            }
            fresh->file.write(records);
            break;
        }
        }
        replace_with(*fresh, old.get(), old_key);
        plain.append(lines);
        become(std::move(fresh));
        return;
    }
    fail(ErrorCode::permission_denied);
}

Journal::Hold Journal::claim_to_hold() { return claim_keyless(false); }

Journal::Hold Journal::claim_to_change() { return claim_keyless(true); }

Journal::Hold Journal::claim_keyless(bool for_change) {
    std::unique_ptr<Fresh> fresh;
    try {
        fresh = make_fresh(false);
        for (int look = 0; look < most_looks; ++look) {
            if (link_fresh(*fresh)) {
                become(std::move(fresh));
                return Hold::held;
            }
            OpenedFile found = folder_.open_regular_for_update(file_name_);
            if (!found) {
                if (!found.not_regular && found.error == ENOENT) continue;
                return Hold::held_elsewhere;
            }
            if (!locked_or_no_locks(found.fd.get())) return Hold::held_elsewhere;
            if (!folder_.holds(file_name_, found.fd.get())) continue;
            if (!for_change) {
                // A journal of a run that ended: its lines are for the next new document.
                fd_ = std::move(found.fd);
                return Hold::held;
            }
            if (!bare_claim(found.fd.get(), fresh->modes_hold)) return Hold::lines_waiting;
            replace_with(*fresh, found.fd.get(), std::nullopt);
            become(std::move(fresh));
            return Hold::held;
        }
    } catch (const KeluError&) {
        // Nothing could be made: on a read-only disk, say, where nothing will be written either.
        return Hold::not_made;
    }
    return Hold::held_elsewhere;
}

// Each block keeps the key and the keyring alive for another while. A key taken away
// meanwhile (by hand) makes the journal useless: the lines stay in memory only.
void Journal::renew_key(KeySerial key) {
    if (keyring_ && keyring_->renew(key, key_timeout) == KeyLookup::gone) key_gone_ = true;
}

// A journal of this user's that only claims the name: no key, no block.
bool Journal::bare_claim(int fd, bool modes_hold) const {
    const std::optional<LockedString> bytes = own_journal(fd, modes_hold);
    if (!bytes) return false;
    const auto read = read_header(std::string_view(*bytes));
    return read && read->first.version >= 2 && !read->first.keyed && read->second == bytes->size();
}

void Journal::append(std::string_view block) {
    if (key_gone_) key_serial_.reset();
    if (!keyed() || block.empty()) return;
    std::string record;
    if (!seal_chunk(record, block, chunks_ == 0)) return;
    fault_point(FaultPoint::write);
    if (!write_all(fd_.get(), record)) fail_writing(errno);
    ++chunks_;
    if (!writer_) {
        if (!sync_file_data(fd_.get())) fail_writing(errno);
        renew_key(*key_serial_);
        if (key_gone_) key_serial_.reset();
        return;
    }
    if (const int error = writer_->written(); error != 0) fail_writing(error);
}

void Journal::wait_for_disk() {
    if (!writer_) return;
    if (const int error = writer_->finish(finish_limit); error != 0) fail_writing(error);
}

void Journal::remove() {
    if (!fd_) return;
    writer_.reset();
    if (own_file_ && folder_.holds(file_name_, fd_.get()) && folder_.remove(file_name_)) folder_.sync();
    drop_key();
    fd_.reset();
    own_file_ = false;
    chunks_ = 0;
}

}  // namespace kelu
