/*
 * Keeps the blocks of a document being written in an encrypted file beside it, so that a later run
 * can get the lines back after a kill. A caller opens first, which recovers an earlier journal if
 * it can, then appends block by block, and removes the journal after the seal. The key lies in the
 * user's keyring under an id that the file's header carries. Header, key and stream state are
 * shared by these steps: each chunk moves the stream on, so chunks are read back in the order they
 * were written.
 */
#include "console/sealing/journal.h"

#include <sodium.h>

#include <array>
#include <cerrno>

#include "base/code_page.h"
#include "base/little_endian.h"
#include "console/disk/errno_errors.h"
#include "console/model/error.h"
#include "console/model/names.h"
#include "console/sealing/new_file.h"
#include "console/system/io.h"

namespace kelu {

namespace {

using Stream = crypto_secretstream_xchacha20poly1305_state;
constexpr std::string_view magic = "KELUJRNL";
constexpr unsigned char version = 1;
constexpr std::size_t key_size = crypto_secretstream_xchacha20poly1305_KEYBYTES;
constexpr std::size_t key_id_size = 16;
constexpr std::size_t stream_header_size = crypto_secretstream_xchacha20poly1305_HEADERBYTES;
// The magic takes bytes 0 to 7, the version byte 8, the code page 9 and 10, the key id 11 to 26,
// and the stream header starts at 27.
constexpr std::size_t code_page_at = 9, key_id_at = 11, stream_at = key_id_at + key_id_size;
constexpr std::size_t header_size = stream_at + stream_header_size;
constexpr std::size_t chunk_overhead = crypto_secretstream_xchacha20poly1305_ABYTES;
// The longest chunk a journal holds: blocks are 512 bytes; anything longer is damage.
constexpr std::size_t longest_chunk = 65536 + chunk_overhead;
// The blocks a recovered journal is written again in.
constexpr std::size_t block_size = 512;

const unsigned char* bytes_of(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

std::string key_description(std::string_view key_id) {
    // 16 bytes become 32 hex digits and a closing zero. The id only names the key and gives
    // nothing of it away.
    char hex[2 * key_id_size + 1];
    sodium_bin2hex(hex, sizeof hex, bytes_of(key_id), key_id.size());
    return std::string("kelu-journal:") + hex;
}

[[noreturn]] void fail_writing(int error) { fail(file_error(FileAction::transfer, error, false)); }

}  // namespace

// The stream state holds key material of its own, so it lies in locked memory beside the key.
struct Journal::Keys {
    std::array<unsigned char, key_size> key{};
    Stream stream{};
};

// DOC.DIR and doc.dir both give .doc.dir.journal, so one document has one journal however its name
// was typed.
std::string journal_name(const std::string& file_name) { return "." + small_letters(file_name) + ".journal"; }

Journal::Journal(const Folder& folder, const std::string& file_name, JournalIdentity identity)
    : folder_(folder), file_name_(journal_name(file_name)), identity_(std::move(identity)),
      keyring_(Keyring::open()), keys_(make_locked<Keys>()) {}

Journal::~Journal() = default;

// What the first chunk binds: the header, where the journal lies and whose it is.
std::string Journal::first_chunk_data() const {
    // The folder, user and name are authenticated but not stored, so a journal moved to another
    // folder or document fails at its first chunk. Numbers have fixed widths and the name comes
    // last, which keeps the fields from running into each other.
    std::string associated = header_;
    append_little_endian(associated, identity_.folder.device, 8);
    append_little_endian(associated, identity_.folder.inode, 8);
    append_little_endian(associated, identity_.user, 4);
    return associated + identity_.folded_name;
}

void Journal::add_chunk(std::string& out, std::string_view block, bool first) {
    const std::string associated = first ? first_chunk_data() : std::string();
    // Each chunk grows by the stream's 17 bytes: a block of 512 becomes 529, with a 4-byte length
    // before it.
    LockedString chunk(block.size() + chunk_overhead, '\0');
    unsigned long long length = 0;
    crypto_secretstream_xchacha20poly1305_push(&keys_->stream, reinterpret_cast<unsigned char*>(chunk.data()), &length,
                                               bytes_of(block), block.size(), bytes_of(associated), associated.size(),
                                               crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
    append_little_endian(out, length, 4);
    out.append(chunk.data(), static_cast<std::size_t>(length));
}

// A new journal file that holds these blocks, put under the journal's name whole, with
// the key of that id.
void Journal::start(std::string_view first_blocks, std::string_view key_id) {
    if (first_blocks.empty()) return;
    header_.assign(magic);
    header_.push_back(static_cast<char>(version));
    append_little_endian(header_, identity_.code_page, 2);
    header_ += key_id;
    std::string stream_header(stream_header_size, '\0');
    // Each start draws a new random stream header, so a journal written again under the same key
    // does not repeat its key stream.
    crypto_secretstream_xchacha20poly1305_init_push(&keys_->stream, reinterpret_cast<unsigned char*>(stream_header.data()),
                                                    keys_->key.data());
    // The header must be complete before the first chunk is made, because that chunk binds it.
    header_ += stream_header;

    std::string bytes = header_;
    // 1100 bytes go out as chunks of 512, 512 and 76; only the one at 0 carries the bound data.
    for (std::size_t at = 0; at < first_blocks.size(); at += block_size)
        add_chunk(bytes, first_blocks.substr(at, block_size), at == 0);
    NewFile file(folder_, file_name_);
    file.write(bytes);
    file.put_in_place();
    fd_ = file.take_fd();
}

Journal::Found Journal::open(LockedString& plain) {
    Entry entry = folder_.entry(file_name_);
    if (entry.kind == EntryKind::missing) return Found::none;
    // Mode 0600 passes; 0640 leaves 040 after the mask and is left alone.
    if (entry.kind != EntryKind::regular || entry.owner != this_user() || (entry.mode & 077) != 0 || !keyring_)
        return Found::left_alone;
    std::optional<LockedString> bytes = folder_.contents(file_name_);
    if (!bytes || bytes->size() < header_size || bytes->substr(0, magic.size()) != magic ||
        static_cast<unsigned char>((*bytes)[magic.size()]) != version)
        return Found::left_alone;
    const std::string_view file(*bytes);
    switch (keyring_->find(key_description(file.substr(key_id_at, key_id_size)), keys_->key.data(), key_size)) {
    case KeyLookup::found: break;
    case KeyLookup::gone:
        // Without its key the journal can never be read again, so it is cleared away.
        if (folder_.remove(file_name_)) folder_.sync();
        return Found::lost;
    case KeyLookup::unavailable: return Found::left_alone;
    }
    if (crypto_secretstream_xchacha20poly1305_init_pull(&keys_->stream, bytes_of(file.substr(stream_at)),
                                                        keys_->key.data()) != 0)
        return Found::left_alone;
    // Set from the file before first_chunk_data() runs, which must see the header this journal was
    // written with.
    header_.assign(file.substr(0, header_size));
    const std::string associated = first_chunk_data();

    LockedString recovered;
    std::size_t at = header_size;
    // A chunk cut short at the end is the one a kill interrupted: what came before stands.
    while (file.size() - at >= 4) {
        std::size_t length = static_cast<std::size_t>(little_endian(file, at, 4));
        // A length below the overhead would wrap round in the subtraction for the block's size.
        if (length < chunk_overhead || length > longest_chunk) return Found::left_alone;
        if (file.size() - at - 4 < length) break;
        LockedString block(length - chunk_overhead, '\0');
        unsigned long long got = 0;
        unsigned char tag = 0;
        bool first = at == header_size;
        // A chunk that was altered or moved fails here, and then the whole journal is refused, not
        // just its tail.
        if (crypto_secretstream_xchacha20poly1305_pull(&keys_->stream, reinterpret_cast<unsigned char*>(block.data()), &got,
                                                       &tag, bytes_of(file.substr(at + 4)), length,
                                                       first ? bytes_of(associated) : nullptr,
                                                       first ? associated.size() : 0) != 0 ||
            tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE)
            return Found::left_alone;
        recovered.append(block.data(), static_cast<std::size_t>(got));
        at += 4 + length;
    }
    // Only whole lines come back: a line cut by the end of the last block would run into
    // the next one typed.
    const std::size_t whole = std::string_view(recovered).rfind("\r\n");
    // From "ABC", CR LF, "DE the first 7 bytes stay; with no line end at all nothing does.
    recovered.resize(whole == std::string_view::npos ? 0 : whole + 2);
    if (recovered.empty()) {
        // Nothing could be read back: the journal held nothing to keep.
        if (folder_.remove(file_name_)) folder_.sync();
        keyring_->remove(key_description(file.substr(key_id_at, key_id_size)));
        return Found::none;
    }
    // Lines journaled under the other code page go on in this run's, in their nearest forms.
    const CodePage journaled =
        code_page_numbered(static_cast<unsigned>(little_endian(file, code_page_at, 2))).value_or(CodePage::cp437);
    const CodePage run_page = code_page_numbered(identity_.code_page).value_or(CodePage::cp437);
    if (journaled != run_page) {
        LockedString shown;
        append_converted(shown, recovered, journaled, run_page);
        recovered = std::move(shown);
    }
    // Written again, whole, under the same key: the next blocks follow these.
    start(std::string_view(recovered), file.substr(key_id_at, key_id_size));
    // The caller's text is touched last, so every earlier return leaves it as it was.
    plain.append(recovered);
    return Found::recovered;
}

void Journal::append(std::string_view block) {
    // With no keyring the block is passed over silently, and the caller's copy in memory is the
    // only one.
    if (!keyring_ || block.empty()) return;
    if (!fd_) {
        std::string key_id(key_id_size, '\0');
        randombytes_buf(key_id.data(), key_id.size());
        randombytes_buf(keys_->key.data(), key_size);
        // Without a key in the keyring there is no journal: the lines stay in memory only.
        if (!keyring_->add(key_description(key_id), keys_->key.data(), key_size)) {
            // Letting the keyring go makes later calls return at once instead of trying again.
            keyring_.reset();
            return;
        }
        start(block, key_id);
        return;
    }
    std::string chunk;
    add_chunk(chunk, block, false);
    // The block is synced to disk before the call returns. A failed chunk cannot simply be made
    // again, since the stream has already moved past it.
    if (!write_all(fd_.get(), chunk) || !sync_file_data(fd_.get())) fail_writing(errno);
}

void Journal::remove() {
    // A journal that open() left alone has no descriptor here, so it is not removed.
    if (!fd_) return;
    fd_.reset();
    // The file goes before its key: a kill between the two leaves only an unused key, not a
    // journal nobody can read.
    if (folder_.remove(file_name_)) folder_.sync();
    keyring_->remove(key_description(std::string_view(header_).substr(key_id_at, key_id_size)));
}

}  // namespace kelu
