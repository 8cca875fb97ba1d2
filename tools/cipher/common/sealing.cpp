/*
 * Encrypts a stream into the sealed form and decrypts it again. Sealing derives a key from the
 * password and a fresh salt, writes the header, then the text chunk by chunk; unsealing checks the
 * header before the costly derivation and picks the reader by version. The header is authenticated
 * as associated data, with the first chunk in version 2 and with the whole text in version 1. Text
 * reaches the sink only after its tag checks out, so a version 2 failure in a later chunk leaves
 * the earlier ones already written.
 */
#include "common/sealing.h"

#include <array>

#include "base/sealed/sealed_form.h"

namespace kelu::cipher {

// The form's sizes are laid down apart from the library's; were they to differ, buffers and
// offsets would be wrong, so the build stops.
static_assert(crypto_secretstream_xchacha20poly1305_ABYTES == chunk_overhead &&
              crypto_secretstream_xchacha20poly1305_HEADERBYTES == nonce_size &&
              crypto_aead_xchacha20poly1305_ietf_NPUBBYTES == nonce_size &&
              crypto_aead_xchacha20poly1305_ietf_ABYTES == version_1_tag_size);

namespace {

using Stream = crypto_secretstream_xchacha20poly1305_state;
constexpr unsigned char tag_message = crypto_secretstream_xchacha20poly1305_TAG_MESSAGE;
// The final tag is authenticated with its chunk, so a file cut off between two chunks cannot pass
// for a whole one.
constexpr unsigned char tag_final = crypto_secretstream_xchacha20poly1305_TAG_FINAL;

// The stream state holds the key: it lives in locked memory and is wiped.
struct StreamState {
    LockedBytes memory{sizeof(Stream)};
    Stream* get() { return reinterpret_cast<Stream*>(memory.data()); }
};

// The first chunk's failure may be the password's; a later one's is damage.
Opened open_version_2(ByteSource& sealed, ByteSink& plain, const SealedHeader& header, ByteView head,
                      const LockedBytes& key) {
    StreamState state;
    if (crypto_secretstream_xchacha20poly1305_init_pull(state.get(), header.nonce.data(), key.data()) != 0)
        return Opened::damaged;
    LockedBytes chunk(chunk_sealed_size), opened(chunk_plain_size);
    ByteView associated = head;
    for (bool first = true;; first = false) {
        // A count below the size asked for is taken as the end of the input, so a source must fill
        // the buffer while it still has bytes.
        std::size_t got = sealed.read(chunk.data(), chunk_sealed_size);
        // Nothing or too little left: the final chunk is missing.
        if (got < chunk_overhead) return Opened::damaged;
        unsigned long long length = 0;
        unsigned char tag = 0;
        if (crypto_secretstream_xchacha20poly1305_pull(state.get(), opened.data(), &length, &tag, chunk.data(), got,
                                                       associated.data(), associated.size()) != 0)
            return first ? Opened::refused : Opened::damaged;
        // The header goes with the first chunk alone, exactly as seal pushes it; passing it again
        // would make the second chunk fail.
        associated = {};
        // Only a short chunk is final, and it is the last: a full one tagged final has
        // bytes after it, or is not what sealing writes.
        const bool last = got < chunk_sealed_size;
        if (tag != (last ? tag_final : tag_message)) return Opened::damaged;
        plain.write({opened.data(), static_cast<std::size_t>(length)});
        if (last) return Opened::plain;
    }
}

// XChaCha20-Poly1305-IETF over the whole text, held in locked memory up to the largest
// file of the version: the tag is checked before a byte of text is given.
Opened open_version_1(ByteSource& sealed, ByteSink& plain, const SealedHeader& header, ByteView head,
                      const LockedBytes& key) {
    constexpr std::size_t largest_body = version_1_largest_file - version_1_header_size;
    // The extra byte makes a file that is too long show itself as size > largest_body instead of
    // being cut unnoticed.
    LockedBytes body(largest_body + 1);
    const std::size_t size = sealed.read(body.data(), body.capacity());
    if (size < version_1_tag_size || size > largest_body) return Opened::damaged;
    LockedBytes opened(size - version_1_tag_size);
    unsigned long long length = 0;
    // One tag covers everything here, so a wrong password and damage look the same, and both are
    // reported as refused.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(opened.data(), &length, nullptr, body.data(), size, head.data(),
                                                   head.size(), header.nonce.data(), key.data()) != 0)
        return Opened::refused;
    plain.write({opened.data(), static_cast<std::size_t>(length)});
    return Opened::plain;
}

}  // namespace

void seal(ByteSource& plain, ByteSink& sealed, ByteView password, const KdfCost& cost, CodePage code_page) {
    SealedHeader header{cost, {}, {}, sealed_version, code_page};
    randombytes_buf(header.salt.data(), header.salt.size());
    LockedBytes key(key_size);
    derive_key(key, password, header);
    StreamState state;
    // This call chooses the nonce and writes it into the header, so the header can be encoded only
    // afterwards.
    crypto_secretstream_xchacha20poly1305_init_push(state.get(), header.nonce.data(), key.data());
    const std::string head_text = encode_header(header);
    const ByteView head = bytes_of(head_text);
    sealed.write(head);

    LockedBytes chunk(chunk_plain_size), out(chunk_sealed_size);
    ByteView associated = head;
    for (;;) {
        std::size_t got = plain.read(chunk.data(), chunk_plain_size);
        // A full chunk is never final: a text of exactly chunk_plain_size bytes gives one full
        // chunk and then an empty final one of chunk_overhead bytes. An empty text gives just that
        // empty final chunk.
        const unsigned char tag = got == chunk_plain_size ? tag_message : tag_final;
        unsigned long long length = 0;
        crypto_secretstream_xchacha20poly1305_push(state.get(), out.data(), &length, chunk.data(), got,
                                                   associated.data(), associated.size(), tag);
        associated = {};
        sealed.write({out.data(), static_cast<std::size_t>(length)});
        if (tag == tag_final) return;
    }
}

Opened unseal(ByteSource& sealed, ByteSink& plain, ByteView password, std::optional<std::uint64_t> sealed_size) {
    std::array<unsigned char, longest_header_size> head{};
    // The header's length depends on its version, so the bytes up to the version are read first
    // and the rest once the length is known.
    if (sealed.read(head.data(), version_at + 1) != version_at + 1) return Opened::damaged;
    const std::size_t size = header_size_of(head[version_at]);
    if (size == 0 || sealed.read(head.data() + version_at + 1, size - version_at - 1) != size - version_at - 1)
        return Opened::damaged;
    // The bytes as read, not a fresh encoding of the parsed header, are what the tag is checked
    // against.
    const ByteView head_bytes(head.data(), size);
    std::optional<SealedHeader> header = parse_header(chars(head_bytes));
    // Without a known size the length check is skipped, and a truncated file is found only while
    // its body is read.
    if (!header || (sealed_size && !whole_length(*header, *sealed_size))) return Opened::damaged;
    LockedBytes key(key_size);
    derive_key(key, password, *header);
    return header->version == 1 ? open_version_1(sealed, plain, *header, head_bytes, key)
                                : open_version_2(sealed, plain, *header, head_bytes, key);
}

}  // namespace kelu::cipher
