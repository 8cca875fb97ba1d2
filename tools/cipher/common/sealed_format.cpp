#include "common/sealed_format.h"

#include <algorithm>

namespace kelu::cipher {

namespace {

constexpr std::size_t version_at = 8, opslimit_at = 9, memlimit_at = 13, salt_at = 21,
                      nonce_at = salt_at + salt_size;
static_assert(nonce_at + nonce_size == header_size);

void put_le(unsigned char* out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint64_t get_le(const unsigned char* in, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | in[i];
    return value;
}

}  // namespace

std::array<unsigned char, header_size> encode_header(const SealedHeader& header) {
    std::array<unsigned char, header_size> out{};
    std::copy(sealed_magic.begin(), sealed_magic.end(), out.begin());
    out[version_at] = sealed_version;
    put_le(&out[opslimit_at], header.kdf.opslimit, 4);
    put_le(&out[memlimit_at], header.kdf.memlimit, 8);
    std::copy(header.salt.begin(), header.salt.end(), out.begin() + salt_at);
    std::copy(header.nonce.begin(), header.nonce.end(), out.begin() + nonce_at);
    return out;
}

bool has_sealed_magic(ByteView file) {
    return file.size() >= sealed_magic.size() &&
           std::equal(sealed_magic.begin(), sealed_magic.end(), file.begin());
}

std::optional<SealedHeader> parse_header(ByteView file) {
    if (!has_sealed_magic(file) || file.size() < header_size + tag_size) return std::nullopt;
    if (file[version_at] != sealed_version) return std::nullopt;
    SealedHeader header{};
    header.kdf = {get_le(&file[opslimit_at], 4), get_le(&file[memlimit_at], 8)};
    if (!within_limits(header.kdf)) return std::nullopt;
    std::copy_n(file.begin() + salt_at, salt_size, header.salt.begin());
    std::copy_n(file.begin() + nonce_at, nonce_size, header.nonce.begin());
    return header;
}

}  // namespace kelu::cipher
