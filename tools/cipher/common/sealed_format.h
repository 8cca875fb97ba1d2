// The sealed form of a document: a header, then the plain form under XChaCha20-Poly1305
// with the header as associated data.
//
//   offset  size  field
//        0     8  magic "KELUSEAL"
//        8     1  version (1: Argon2id v1.3 key, XChaCha20-Poly1305-IETF text)
//        9     4  Argon2id opslimit, little endian
//       13     8  Argon2id memlimit in bytes, little endian
//       21    16  salt
//       37    24  nonce
//       61     n  ciphertext of the n - 16 plain bytes, then the 16-byte tag
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include <sodium.h>

#include "common/kdf_settings.h"
#include "common/secure_bytes.h"

namespace kelu::cipher {

inline constexpr std::array<unsigned char, 8> sealed_magic{'K', 'E', 'L', 'U', 'S', 'E', 'A', 'L'};
inline constexpr unsigned char sealed_version = 1;
inline constexpr std::size_t salt_size = crypto_pwhash_argon2id_SALTBYTES;
inline constexpr std::size_t nonce_size = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
inline constexpr std::size_t tag_size = crypto_aead_xchacha20poly1305_ietf_ABYTES;
inline constexpr std::size_t header_size = 8 + 1 + 4 + 8 + salt_size + nonce_size;

struct SealedHeader {
    KdfSettings kdf;
    std::array<unsigned char, salt_size> salt;
    std::array<unsigned char, nonce_size> nonce;
};

std::array<unsigned char, header_size> encode_header(const SealedHeader& header);

// True when the bytes begin with the magic: they are meant to be in the sealed form.
bool has_sealed_magic(ByteView file);

// The header of a sealed file, if it is whole, of this version, with parameters within the
// limits, and followed by at least a tag.
std::optional<SealedHeader> parse_header(ByteView file);

}  // namespace kelu::cipher
