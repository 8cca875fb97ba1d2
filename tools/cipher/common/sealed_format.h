// The sealed form of a document: a header, then the plain form enciphered under a key
// that Argon2id derives from the password. Every number is little endian.
//
// Version 1 (read only): one Argon2id lane, the text in one piece under
// XChaCha20-Poly1305-IETF with the header as associated data.
//   offset  size  field
//        0     8  magic "KELUSEAL"
//        8     1  version, 1
//        9     4  Argon2id opslimit
//       13     8  Argon2id memlimit in bytes
//       21    16  salt
//       37    24  nonce
//       61     n  ciphertext of the n - 16 plain bytes, then the 16-byte tag
//
// Version 2 (written): Argon2id over `lanes` lanes, the text in libsodium's secretstream
// (XChaCha20-Poly1305) in chunks of 65536 plain bytes; the last chunk is shorter (possibly
// empty) and tagged final. The 62 header bytes are the associated data of the first chunk.
//   offset  size  field
//        0     8  magic "KELUSEAL"
//        8     1  version, 2
//        9     4  Argon2id opslimit
//       13     8  Argon2id memlimit in bytes
//       21     1  Argon2id lanes
//       22    16  salt
//       38    24  secretstream header
//       62        the chunks, each 65536 + 17 bytes but the last
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include <sodium.h>

#include "common/kdf_settings.h"
#include "common/secure_bytes.h"

namespace kelu::cipher {

inline constexpr std::array<unsigned char, 8> sealed_magic{'K', 'E', 'L', 'U', 'S', 'E', 'A', 'L'};
inline constexpr unsigned char sealed_version = 2;
inline constexpr std::size_t salt_size = 16;
inline constexpr std::size_t nonce_size = 24;
static_assert(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES == nonce_size &&
              crypto_secretstream_xchacha20poly1305_HEADERBYTES == nonce_size);

inline constexpr std::size_t version_1_header_size = 8 + 1 + 4 + 8 + salt_size + nonce_size;
inline constexpr std::size_t version_1_tag_size = crypto_aead_xchacha20poly1305_ietf_ABYTES;

inline constexpr std::size_t header_size = 8 + 1 + 4 + 8 + 1 + salt_size + nonce_size;
inline constexpr std::size_t chunk_plain_size = 65536;
inline constexpr std::size_t chunk_overhead = crypto_secretstream_xchacha20poly1305_ABYTES;
inline constexpr std::size_t chunk_sealed_size = chunk_plain_size + chunk_overhead;

// The bytes that hold the version, and the header's size in that version (0: unknown).
inline constexpr std::size_t version_at = 8;
std::size_t header_size_of(unsigned char version);

struct SealedHeader {
    KdfSettings kdf;  // one lane in version 1
    std::array<unsigned char, salt_size> salt;
    std::array<unsigned char, nonce_size> nonce;  // version 2: the secretstream header
    unsigned char version = sealed_version;
};

// The header's bytes, header_size_of(header.version) of them.
Bytes encode_header(const SealedHeader& header);

// True when the bytes begin with the magic: they are meant to be in the sealed form.
bool has_sealed_magic(ByteView file);

// The header at the start of the bytes, if it is whole, of a known version, and of a
// cost within the limits.
std::optional<SealedHeader> parse_header(ByteView first_bytes);

// Whether a sealed file of that header and that many bytes in all has room for its text
// as a whole: the tag of version 1, or, in version 2, a last chunk shorter than a full one.
bool whole_length(const SealedHeader& header, std::uint64_t file_size);

// A header within the limits and a whole length.
bool whole_sealed_file(ByteView file);

}  // namespace kelu::cipher
