#include "common/sealing.h"

#include "common/sealed_format.h"

namespace kelu::cipher {

namespace {

constexpr std::size_t key_size = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;

void derive_key(LockedBytes& key, ByteView password, const SealedHeader& header) {
    key.resize(key_size);
    // An empty password still needs a valid pointer.
    static const char nothing = 0;
    const char* bytes = password.empty() ? &nothing : reinterpret_cast<const char*>(password.data());
    if (crypto_pwhash(key.data(), key_size, bytes, password.size(), header.salt.data(),
                      header.kdf.opslimit, header.kdf.memlimit, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw KeyUnavailable{};
}

}  // namespace

Bytes seal(ByteView plain, ByteView password, const KdfSettings& kdf) {
    SealedHeader header{kdf, {}, {}};
    randombytes_buf(header.salt.data(), header.salt.size());
    randombytes_buf(header.nonce.data(), header.nonce.size());
    LockedBytes key(key_size);
    derive_key(key, password, header);

    auto head = encode_header(header);
    Bytes sealed(head.begin(), head.end());
    sealed.resize(header_size + plain.size() + tag_size);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data() + header_size, &written, plain.data(),
                                               plain.size(), head.data(), head.size(), nullptr,
                                               header.nonce.data(), key.data());
    return sealed;
}

Opened unseal(ByteView sealed, ByteView password, Bytes& plain) {
    auto header = parse_header(sealed);
    if (!header) return Opened::refused;
    LockedBytes key(key_size);
    derive_key(key, password, *header);

    ByteView body = sealed.subspan(header_size);
    plain.resize(body.size() - tag_size);
    unsigned long long length = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &length, nullptr, body.data(),
                                                   body.size(), sealed.data(), header_size,
                                                   header->nonce.data(), key.data()) != 0) {
        plain.clear();
        return Opened::refused;
    }
    return Opened::plain;
}

}  // namespace kelu::cipher
