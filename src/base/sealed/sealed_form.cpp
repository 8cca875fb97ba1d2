/*
 * Writes and reads the sealed header at offsets that depend on its version byte, and tells sealed,
 * notice and plain files apart by their bytes, without deciphering. parse_header is the gate: it
 * hands back a header only after magic, version, size, cost and code page have passed, and
 * whole_sealed_file and recorded_code_page build on that result. PlainRule alone keeps state
 * between calls.
 */
#include "base/sealed/sealed_form.h"

#include <algorithm>

#include "base/sealed/little_endian.h"

namespace kelu {

namespace {

// Where the salt lies: right after the cost fields, which have a lanes byte from version
// 2 on, and a code page after it from version 3 on.
std::size_t salt_at(unsigned char version) {
    // Gives 21, 22 or 24; with 16 bytes of salt and 24 of nonce the header ends at 61, 62 or 64,
    // which must stay equal to its version's size constant.
    if (version == 1) return lanes_at;
    return version == 2 ? lanes_at + 1 : code_page_at + 2;
}

}  // namespace

std::size_t header_size_of(unsigned char version) {
    switch (version) {
    case 1: return version_1_header_size;
    case 2: return version_2_header_size;
    case 3: return version_3_header_size;
    default: return 0;
    }
}

// The version must be a known one: the buffer gets its full size first, and the fields are then
// written into it by index.
std::string encode_header(const SealedHeader& header) {
    std::string out(header_size_of(header.version), '\0');
    out.replace(0, sealed_magic.size(), sealed_magic);
    out[version_at] = static_cast<char>(header.version);
    put_little_endian(out, passes_at, header.cost.passes, 4);
    put_little_endian(out, memory_at, header.cost.memory, 8);
    if (header.version != 1) put_little_endian(out, lanes_at, header.cost.lanes, 1);
    const std::size_t at = salt_at(header.version);
    std::copy(header.salt.begin(), header.salt.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    std::copy(header.nonce.begin(), header.nonce.end(), out.begin() + static_cast<std::ptrdiff_t>(at + salt_size));
    // 860 is 0x035C, stored as 5C 03. In version 2 these two bytes belong to the salt, hence the
    // condition.
    if (header.version >= 3) put_little_endian(out, code_page_at, number_of(header.code_page), 2);
    return out;
}

bool has_magic(std::string_view bytes) { return bytes.starts_with(sealed_magic); }

std::optional<SealedHeader> parse_header(std::string_view first_bytes) {
    if (!has_magic(first_bytes) || first_bytes.size() <= version_at) return std::nullopt;
    SealedHeader header{};
    header.version = static_cast<unsigned char>(first_bytes[version_at]);
    const std::size_t size = header_size_of(header.version);
    if (size == 0 || first_bytes.size() < size) return std::nullopt;
    header.cost = {little_endian(first_bytes, passes_at, 4), little_endian(first_bytes, memory_at, 8),
                   header.version == 1 ? 1 : little_endian(first_bytes, lanes_at, 1)};
    if (!kdf_cost_accepted(header.version, header.cost)) return std::nullopt;
    if (header.version >= 3) {
        std::optional<CodePage> page = code_page_numbered(static_cast<unsigned>(little_endian(first_bytes, code_page_at, 2)));
        if (!page) return std::nullopt;
        header.code_page = *page;
    }
    const std::size_t at = salt_at(header.version);
    for (std::size_t i = 0; i < salt_size; ++i) header.salt[i] = static_cast<unsigned char>(first_bytes[at + i]);
    for (std::size_t i = 0; i < nonce_size; ++i)
        header.nonce[i] = static_cast<unsigned char>(first_bytes[at + salt_size + i]);
    return header;
}

bool whole_length(const SealedHeader& header, std::uint64_t file_size) {
    const std::size_t head = header_size_of(header.version);
    // The subtraction is unsigned and would wrap for a file shorter than its header.
    if (file_size < head) return false;
    const std::uint64_t body = file_size - head;
    if (header.version == 1) return body >= version_1_tag_size && file_size <= version_1_largest_file;
    // The last chunk needs its 17 bytes of overhead even when empty: a body of 65553 + 17 leaves
    // 17 and passes, one of 65553 leaves 0 and lacks its last chunk.
    return body % chunk_sealed_size >= chunk_overhead;
}

bool whole_sealed_file(std::string_view file) {
    std::optional<SealedHeader> header = parse_header(file);
    return header && whole_length(*header, file.size());
}

std::size_t sealed_offset(std::string_view bytes) {
    if (!bytes.starts_with(notice_opening) || !has_magic(bytes.substr(notice_opening.size()))) return 0;
    return notice_opening.size();
}

std::optional<CodePage> recorded_code_page(std::string_view first_bytes) {
    const std::size_t at = sealed_offset(first_bytes);
    // A notice form is plain up to its Ctrl-Z, so the plain rule counts only when no inner header
    // was found.
    if (at == 0 && plain_form(first_bytes)) return std::nullopt;
    std::optional<SealedHeader> header = parse_header(first_bytes.substr(at));
    return header ? header->code_page : CodePage::cp437;
}

bool plain_form(std::string_view bytes) { return PlainRule().take(bytes); }

bool PlainRule::take(std::string_view piece) {
    constexpr std::string_view start = sealed_magic.substr(0, 4);
    for (char c : piece) {
        if (!kept_ || past_end_) break;
        if (seen_ < start.size()) {
            // A mismatch sets 5, so the start is not compared again: "KEx" counts 1, 2, 5, while
            // "KELU" reaches 4 and breaks the rule, even when split over pieces.
            seen_ = c == start[seen_] ? seen_ + 1 : start.size() + 1;
            if (seen_ == start.size()) kept_ = false;
        }
        // Where char is signed, bytes from 128 up would be negative and count as control bytes
        // without the cast.
        if (c == '\x1a') past_end_ = true;
        else if (static_cast<unsigned char>(c) < 32 && c != '\r' && c != '\n' && c != '\t') kept_ = false;
    }
    return kept_;
}

}  // namespace kelu
