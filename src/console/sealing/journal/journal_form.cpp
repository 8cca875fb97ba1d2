/*
 * Turns a journal's header and sealed chunks into bytes and back, with no file access and no
 * sealing of its own. A writer puts down the bytes of header_bytes, then one append_record per
 * chunk. A reader calls read_header first, since the size it gives back tells where the records
 * begin, and passes the rest to read_records. Versions 1 and 2 are read; version 2 is written.
 */
#include "console/sealing/journal/journal_form.h"

#include <sodium.h>

#include "base/sealed/little_endian.h"

namespace kelu {

namespace {

constexpr std::string_view magic = "KELUJRNL";
constexpr std::size_t stream_header_size = crypto_secretstream_xchacha20poly1305_HEADERBYTES;
constexpr std::size_t chunk_overhead = crypto_secretstream_xchacha20poly1305_ABYTES;
constexpr std::size_t machine_size = 32, boot_size = 36, namespace_size = 64, checksum_size = 16;
// The 52 bytes before the place fields are magic 8, version 1, keyed flag 1, code page 2, key id
// 16 and stream header 24. With 32, 36 and 64 more, the checksum covers 184 bytes and the header
// takes 200.
constexpr std::size_t checked_size = 52 + machine_size + boot_size + namespace_size;
constexpr std::size_t version_2_size = checked_size + checksum_size;
constexpr std::size_t version_1_size = 51;
constexpr std::size_t longest_line_bytes = 255 + 4;  // the quotes and CR LF
constexpr std::size_t most_lines = 479;

// Cuts a longer text and fills a shorter one with zeros, so that every later field keeps its fixed
// offset.
void append_padded(std::string& out, const std::string& text, std::size_t size) {
    out += text.substr(0, size);
    out.append(size - std::min(size, text.size()), '\0');
}

std::string unpadded(std::string_view field) { return std::string(field.substr(0, field.find('\0'))); }

// The hash has no key, so it shows damage alone; what ties the header to the journal's key is its
// place in the first chunk's associated data.
std::string checksum(std::string_view bytes) {
    std::string sum(checksum_size, '\0');
    crypto_generichash(reinterpret_cast<unsigned char*>(sum.data()), sum.size(),
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr, 0);
    return sum;
}

}  // namespace

std::string journal_key_description(std::string_view key_id) {
    char hex[2 * journal_key_id_size + 1];
    sodium_bin2hex(hex, sizeof hex, reinterpret_cast<const unsigned char*>(key_id.data()), key_id.size());
    return std::string("kelu-journal:") + hex;
}

std::size_t largest_journal() {
    // 479 lines of 259 bytes are 124061 bytes, which round up to 243 blocks of 512.
    const std::size_t blocks = (most_lines * longest_line_bytes + journal_block - 1) / journal_block;
    return version_2_size + blocks * (4 + journal_block + chunk_overhead);
}

std::string header_bytes(const JournalHeader& header) {
    std::string out(magic);
    out.push_back(2);
    out.push_back(header.keyed ? 1 : 0);
    append_little_endian(out, header.code_page, 2);
    append_padded(out, header.key_id, journal_key_id_size);
    append_padded(out, header.stream_header, stream_header_size);
    append_padded(out, header.place.machine, machine_size);
    append_padded(out, header.place.boot, boot_size);
    append_padded(out, header.place.user_namespace, namespace_size);
    return out + checksum(out);
}

std::optional<std::pair<JournalHeader, std::size_t>> read_header(std::string_view bytes) {
    if (bytes.size() < version_1_size || bytes.substr(0, magic.size()) != magic) return std::nullopt;
    JournalHeader header;
    header.version = static_cast<unsigned char>(bytes[magic.size()]);
    if (header.version == 1) {
        header.code_page = static_cast<unsigned>(little_endian(bytes, 9, 2));
        // The ids are taken raw, not through unpadded, because random bytes may hold zeros.
        header.key_id = bytes.substr(11, journal_key_id_size);
        header.stream_header = bytes.substr(27, stream_header_size);
        return std::pair{header, version_1_size};
    }
    if (header.version != 2 || bytes.size() < version_2_size) return std::nullopt;
    if (checksum(bytes.substr(0, checked_size)) != bytes.substr(checked_size, checksum_size)) return std::nullopt;
    const unsigned char keyed = static_cast<unsigned char>(bytes[9]);
    if (keyed > 1) return std::nullopt;
    header.keyed = keyed == 1;
    header.code_page = static_cast<unsigned>(little_endian(bytes, 10, 2));
    header.key_id = bytes.substr(12, journal_key_id_size);
    header.stream_header = bytes.substr(28, stream_header_size);
    header.place.machine = unpadded(bytes.substr(52, machine_size));
    header.place.boot = unpadded(bytes.substr(52 + machine_size, boot_size));
    header.place.user_namespace = unpadded(bytes.substr(52 + machine_size + boot_size, namespace_size));
    return std::pair{header, version_2_size};
}

void append_record(std::string& out, std::string_view sealed_chunk) {
    append_little_endian(out, sealed_chunk.size(), 4);
    out += sealed_chunk;
}

Records read_records(std::string_view rest, std::size_t overhead) {
    Records records;
    // A last record cut short, as a write a kill interrupted leaves it, ends the records.
    while (rest.size() >= 4) {
        const std::uint64_t length = little_endian(rest, 0, 4);
        // A length beyond what is left counts as a cut record, not as damage: 529 with 6 bytes
        // remaining just ends the loop.
        if (length > rest.size() - 4) break;
        // The lower bound lets a caller subtract the overhead from a chunk's size without wrapping
        // below zero.
        if (length < overhead || length > journal_block + overhead) {
            // Zeros to the end are what a crash leaves where the file grew before its
            // bytes reached the disk; anything else is damage.
            if (rest.find_first_not_of('\0') != std::string_view::npos) records.damaged = true;
            break;
        }
        // The chunks are views into the caller's bytes, which must outlive the records.
        records.chunks.push_back(rest.substr(4, length));
        rest.remove_prefix(4 + length);
    }
    return records;
}

}  // namespace kelu
