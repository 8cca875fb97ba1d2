/*
 * Turns the header of a sealed file into bytes and back, and judges from the length whether the
 * file can be whole. Writing and reading share the same offsets, and the version byte picks the
 * header size and the place of the salt. The whole-file check parses first, so it weighs the
 * length only for a known version with a cost within limits.
 */
#include "common/sealed_format.h"

#include <algorithm>

namespace kelu::cipher {

namespace {

// The 4-byte opslimit fills 9 to 12 and the 8-byte memlimit 13 to 20, so byte 21 is the lanes in
// version 2 and the first of the salt in version 1.
constexpr std::size_t opslimit_at = 9, memlimit_at = 13, lanes_at = 21;

void put_le(unsigned char* out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Starts from the highest byte: 00 01 gives 1, then 1 << 8 | 0 = 256.
std::uint64_t get_le(const unsigned char* in, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | in[i];
    return value;
}

// Where the salt lies: right after the cost fields, which have a lanes byte in version 2.
std::size_t salt_at(unsigned char version) { return version == 1 ? lanes_at : lanes_at + 1; }

}  // namespace

std::size_t header_size_of(unsigned char version) {
    switch (version) {
    case 1: return version_1_header_size;
    case 2: return header_size;
    default: return 0;
    }
}

Bytes encode_header(const SealedHeader& header) {
    Bytes out(header_size_of(header.version));
    std::copy(sealed_magic.begin(), sealed_magic.end(), out.begin());
    out[version_at] = header.version;
    put_le(&out[opslimit_at], header.kdf.opslimit, 4);
    put_le(&out[memlimit_at], header.kdf.memlimit, 8);
    if (header.version != 1) out[lanes_at] = static_cast<unsigned char>(header.kdf.lanes);
    std::size_t at = salt_at(header.version);
    std::copy(header.salt.begin(), header.salt.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    std::copy(header.nonce.begin(), header.nonce.end(), out.begin() + static_cast<std::ptrdiff_t>(at + salt_size));
    return out;
}

bool has_sealed_magic(ByteView file) {
    return file.size() >= sealed_magic.size() &&
           std::equal(sealed_magic.begin(), sealed_magic.end(), file.begin());
}

std::optional<SealedHeader> parse_header(ByteView first_bytes) {
    if (!has_sealed_magic(first_bytes) || first_bytes.size() <= version_at) return std::nullopt;
    SealedHeader header{};
    header.version = first_bytes[version_at];
    std::size_t size = header_size_of(header.version);
    // A size of 0 is an unknown version; the length is checked before the cost, salt and nonce are
    // read.
    if (size == 0 || first_bytes.size() < size) return std::nullopt;
    header.kdf = {get_le(&first_bytes[opslimit_at], 4), get_le(&first_bytes[memlimit_at], 8),
                  header.version == 1 ? 1u : first_bytes[lanes_at]};
    if (!within_limits(header.kdf)) return std::nullopt;
    std::size_t at = salt_at(header.version);
    std::copy_n(first_bytes.begin() + static_cast<std::ptrdiff_t>(at), salt_size, header.salt.begin());
    std::copy_n(first_bytes.begin() + static_cast<std::ptrdiff_t>(at + salt_size), nonce_size, header.nonce.begin());
    return header;
}

bool whole_length(const SealedHeader& header, std::uint64_t file_size) {
    std::size_t head = header_size_of(header.version);
    if (file_size < head) return false;
    std::uint64_t body = file_size - head;
    if (header.version == 1) return body >= version_1_tag_size;
    // Full chunks leave no remainder, so a body of nothing but full chunks gives 0 and fails: the
    // last chunk must be short, yet hold at least its overhead, even with no text in it.
    return body % chunk_sealed_size >= chunk_overhead;
}

bool whole_sealed_file(ByteView file) {
    auto header = parse_header(file);
    return header && whole_length(*header, file.size());
}

}  // namespace kelu::cipher
