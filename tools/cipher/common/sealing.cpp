#include "common/sealing.h"

#include <array>

#include "base/sealed_form.h"

namespace kelu::cipher {

static_assert(crypto_secretstream_xchacha20poly1305_ABYTES == chunk_overhead &&
              crypto_secretstream_xchacha20poly1305_HEADERBYTES == nonce_size &&
              crypto_aead_xchacha20poly1305_ietf_NPUBBYTES == nonce_size &&
              crypto_aead_xchacha20poly1305_ietf_ABYTES == version_1_tag_size);

namespace {

using Stream = crypto_secretstream_xchacha20poly1305_state;
constexpr unsigned char tag_message = crypto_secretstream_xchacha20poly1305_TAG_MESSAGE;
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
        std::size_t got = sealed.read(chunk.data(), chunk_sealed_size);
        // Nothing or too little left: the final chunk is missing.
        if (got < chunk_overhead) return Opened::damaged;
        unsigned long long length = 0;
        unsigned char tag = 0;
        if (crypto_secretstream_xchacha20poly1305_pull(state.get(), opened.data(), &length, &tag, chunk.data(), got,
                                                       associated.data(), associated.size()) != 0)
            return first ? Opened::refused : Opened::damaged;
        associated = {};
        // Only a short chunk is final, and it is the last: a full one tagged final has
        // bytes after it, or is not what sealing writes.
        const bool last = got < chunk_sealed_size;
        if (tag != (last ? tag_final : tag_message)) return Opened::damaged;
        plain.write({opened.data(), static_cast<std::size_t>(length)});
        if (last) return Opened::plain;
    }
}

void pad_to_16(crypto_onetimeauth_poly1305_state& mac, std::uint64_t length) {
    static const unsigned char zeros[16] = {};
    crypto_onetimeauth_poly1305_update(&mac, zeros, (16 - length % 16) % 16);
}

// XChaCha20-Poly1305-IETF opened in pieces, as version 1 has its text in one: the
// Poly1305 key is the first keystream block, the text is enciphered from block 1 on,
// and the tag covers the header, the ciphertext, each padded to 16 bytes, and the two
// lengths. What is written before the tag is checked is dropped when it fails.
Opened open_version_1(ByteSource& sealed, ByteSink& plain, const SealedHeader& header, ByteView head,
                      const LockedBytes& key) {
    constexpr std::size_t piece = 65536;  // whole keystream blocks
    constexpr std::size_t tag_size = version_1_tag_size;
    LockedBytes mac_memory(sizeof(crypto_onetimeauth_poly1305_state));
    auto& mac = *reinterpret_cast<crypto_onetimeauth_poly1305_state*>(mac_memory.data());
    {
        LockedBytes block_zero(64);
        crypto_stream_xchacha20(block_zero.data(), 64, header.nonce.data(), key.data());
        crypto_onetimeauth_poly1305_init(&mac, block_zero.data());
    }
    crypto_onetimeauth_poly1305_update(&mac, head.data(), head.size());
    pad_to_16(mac, head.size());

    // The last tag_size bytes read are held back until the end shows that they are the tag.
    LockedBytes buffer(piece + tag_size), opened(piece);
    std::size_t held = 0;
    std::uint64_t done = 0;
    for (;;) {
        held += sealed.read(buffer.data() + held, buffer.capacity() - held);
        const bool end = held < buffer.capacity();
        if (held < tag_size) return Opened::damaged;
        const std::size_t text = held - tag_size < piece ? held - tag_size : piece;
        crypto_onetimeauth_poly1305_update(&mac, buffer.data(), text);
        crypto_stream_xchacha20_xor_ic(opened.data(), buffer.data(), text, header.nonce.data(), 1 + done / 64,
                                       key.data());
        plain.write({opened.data(), text});
        done += text;
        std::copy(buffer.data() + text, buffer.data() + held, buffer.data());
        held -= text;
        if (end) break;
    }
    pad_to_16(mac, done);
    unsigned char lengths[16];
    for (int i = 0; i < 8; ++i) {
        lengths[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(head.size()) >> (8 * i));
        lengths[8 + i] = static_cast<unsigned char>(done >> (8 * i));
    }
    crypto_onetimeauth_poly1305_update(&mac, lengths, sizeof lengths);
    unsigned char computed[tag_size];
    crypto_onetimeauth_poly1305_final(&mac, computed);
    return sodium_memcmp(computed, buffer.data(), tag_size) == 0 ? Opened::plain : Opened::refused;
}

}  // namespace

void seal(ByteSource& plain, ByteSink& sealed, ByteView password, const KdfCost& cost, CodePage code_page) {
    SealedHeader header{cost, {}, {}, sealed_version, code_page};
    randombytes_buf(header.salt.data(), header.salt.size());
    LockedBytes key(key_size);
    derive_key(key, password, header);
    StreamState state;
    crypto_secretstream_xchacha20poly1305_init_push(state.get(), header.nonce.data(), key.data());
    const std::string head_text = encode_header(header);
    const ByteView head = bytes_of(head_text);
    sealed.write(head);

    LockedBytes chunk(chunk_plain_size), out(chunk_sealed_size);
    ByteView associated = head;
    for (;;) {
        std::size_t got = plain.read(chunk.data(), chunk_plain_size);
        const unsigned char tag = got == chunk_plain_size ? tag_message : tag_final;
        unsigned long long length = 0;
        crypto_secretstream_xchacha20poly1305_push(state.get(), out.data(), &length, chunk.data(), got,
                                                   associated.data(), associated.size(), tag);
        associated = {};
        sealed.write({out.data(), static_cast<std::size_t>(length)});
        if (tag == tag_final) return;
    }
}

Opened unseal(ByteSource& sealed, ByteSink& plain, ByteView password) {
    std::array<unsigned char, longest_header_size> head{};
    if (sealed.read(head.data(), version_at + 1) != version_at + 1) return Opened::damaged;
    const std::size_t size = header_size_of(head[version_at]);
    if (size == 0 || sealed.read(head.data() + version_at + 1, size - version_at - 1) != size - version_at - 1)
        return Opened::damaged;
    const ByteView head_bytes(head.data(), size);
    std::optional<SealedHeader> header = parse_header(chars(head_bytes));
    if (!header) return Opened::damaged;
    LockedBytes key(key_size);
    derive_key(key, password, *header);
    return header->version == 1 ? open_version_1(sealed, plain, *header, head_bytes, key)
                                : open_version_2(sealed, plain, *header, head_bytes, key);
}

}  // namespace kelu::cipher
