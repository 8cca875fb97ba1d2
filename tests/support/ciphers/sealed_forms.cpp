/*
 * Builds and opens sealed files directly with libsodium. Each writer draws a fresh salt, derives
 * the key from the password and the costs, and lays out a header that is authenticated along with
 * the text. Versions 2 and 3 share sealed_stream and differ in the version byte and the code page
 * field; opened_stream reverses them, taking the costs and the salt from the header. The offsets
 * in the header file bind both directions, so a layout change must reach the writers, the reader
 * and those constants together.
 */
#include "support/ciphers/sealed_forms.h"

#include <sodium.h>

#include <stdexcept>

namespace kelu::test {

namespace {

const unsigned char* bytes_of(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

std::string key_for(const std::string& password, const std::string& salt, std::uint64_t passes, std::uint64_t memory) {
    std::string key(32, '\0');
    // sodium_init gives 1 when the library is already set up, so calling it for every key is fine
    // and only a negative result is a failure. The memory cost is in bytes.
    if (sodium_init() < 0 ||
        crypto_pwhash(reinterpret_cast<unsigned char*>(key.data()), key.size(), password.data(), password.size(),
                      bytes_of(salt), passes, memory, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("no key");
    return key;
}

std::string random_text(std::size_t size) {
    std::string bytes(size, '\0');
    randombytes_buf(bytes.data(), size);
    return bytes;
}

std::string cost_fields(unsigned char version, std::uint32_t passes, std::uint64_t memory) {
    // Eight letters, the version byte and 12 zero bytes make 21 bytes: the passes fill 9 to 12 and
    // the memory 13 to 20, so whatever is appended next starts at 21. A memory of 8192 (0x2000)
    // puts 0x20 in byte 14 and zeros in the rest of its field.
    std::string head = std::string("KELUSEAL") + static_cast<char>(version) + std::string(12, '\0');
    set_little_endian(head, opslimit_at, 4, passes);
    set_little_endian(head, memlimit_at, 8, memory);
    return head;
}

}  // namespace

std::uint64_t little_endian(const std::string& bytes, std::size_t at, int size) {
    std::uint64_t value = 0;
    // Goes from the highest byte down: 5C 03 gives 3, then 3 * 256 + 92 = 860. The cast keeps
    // bytes above 127 from turning negative, and at() throws if the field runs past the end.
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

void set_little_endian(std::string& bytes, std::size_t at, int size, std::uint64_t value) {
    for (int i = 0; i < size; ++i) bytes.at(at + i) = static_cast<char>(value >> (8 * i));
}

std::vector<StreamChunk> chunks_as_sealed(const std::string& plain) {
    std::vector<StreamChunk> chunks;
    std::size_t at = 0;
    // A full chunk is never the final one, so a text of exactly 65536 bytes gives a full message
    // chunk and an empty final one, and an empty text gives just an empty final chunk. The
    // subtraction cannot wrap, as at never passes the size.
    for (; plain.size() - at >= chunk_size; at += chunk_size)
        chunks.push_back({plain.substr(at, chunk_size), crypto_secretstream_xchacha20poly1305_TAG_MESSAGE});
    chunks.push_back({plain.substr(at), crypto_secretstream_xchacha20poly1305_TAG_FINAL});
    return chunks;
}

std::string sealed_version_1(const std::string& plain, const std::string& password, std::uint32_t passes,
                             std::uint64_t memory) {
    const std::string salt = random_text(16), nonce = random_text(24);
    const std::string key = key_for(password, salt, passes, memory);
    // This header has no lanes byte: 21 + 16 + 24 = 61 bytes, followed by the ciphertext with its
    // 16-byte tag.
    const std::string head = cost_fields(1, passes, memory) + salt + nonce;
    std::string body(plain.size() + 16, '\0');
    unsigned long long length = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(body.data()), &length,
                                               bytes_of(plain), plain.size(), bytes_of(head), head.size(), nullptr,
                                               bytes_of(nonce), bytes_of(key));
    return head + body;
}

namespace {

std::string sealed_stream(const std::vector<StreamChunk>& chunks, const std::string& password, std::uint32_t passes,
                          std::uint64_t memory, std::optional<std::uint16_t> code_page) {
    const std::string salt = random_text(16);
    const std::string key = key_for(password, salt, passes, memory);
    crypto_secretstream_xchacha20poly1305_state state;
    std::string stream_header(24, '\0');
    crypto_secretstream_xchacha20poly1305_init_push(&state, reinterpret_cast<unsigned char*>(stream_header.data()),
                                                    bytes_of(key));
    std::string sealed = cost_fields(code_page ? 3 : 2, passes, memory) + '\x01';
    if (code_page) {
        // Makes room for the two bytes at code_page_at, since set_little_endian overwrites
        // existing bytes and does not lengthen the string.
        sealed += "  ";
        set_little_endian(sealed, code_page_at, 2, *code_page);
    }
    sealed += salt + stream_header;
    // A copy, because sealed grows in the loop while the first chunk must authenticate exactly the
    // header: 62 bytes in version 2, 64 in version 3. Later chunks pass no associated data; the
    // stream state ties them to the ones before.
    const std::string head = sealed;
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        std::string out(chunks[k].plain.size() + chunk_overhead, '\0');
        crypto_secretstream_xchacha20poly1305_push(&state, reinterpret_cast<unsigned char*>(out.data()), nullptr,
                                                   bytes_of(chunks[k].plain), chunks[k].plain.size(),
                                                   k == 0 ? bytes_of(head) : nullptr, k == 0 ? head.size() : 0,
                                                   chunks[k].tag);
        sealed += out;
    }
    return sealed;
}

}  // namespace

std::string sealed_version_2(const std::vector<StreamChunk>& chunks, const std::string& password,
                             std::uint32_t passes, std::uint64_t memory) {
    return sealed_stream(chunks, password, passes, memory, std::nullopt);
}

std::string sealed_version_3(const std::vector<StreamChunk>& chunks, const std::string& password,
                             std::uint16_t code_page) {
    return sealed_stream(chunks, password, 1, 8192, code_page);
}

std::optional<OpenedStream> opened_stream(const std::string& sealed, const std::string& password) {
    // The size test comes first so that the version and lanes bytes can be read. One lane is
    // required because crypto_pwhash derives its keys with a single lane.
    if (sealed.size() < header_size || sealed.compare(0, 8, "KELUSEAL") != 0 || sealed[lanes_at] != 1) return std::nullopt;
    const unsigned version = static_cast<unsigned char>(sealed[8]);
    if (version != 2 && version != 3) return std::nullopt;
    const std::size_t head_size = version == 3 ? header_size_3 : header_size;
    if (sealed.size() < head_size) return std::nullopt;
    const unsigned code_page = version == 3 ? static_cast<unsigned>(little_endian(sealed, code_page_at, 2)) : 437;
    const std::string key = key_for(password, sealed.substr(version == 3 ? salt_at_3 : salt_at, 16),
                                    little_endian(sealed, opslimit_at, 4), little_endian(sealed, memlimit_at, 8));
    crypto_secretstream_xchacha20poly1305_state state;
    if (crypto_secretstream_xchacha20poly1305_init_pull(&state, bytes_of(sealed) + (version == 3 ? stream_at_3 : stream_at),
                                                        bytes_of(key)) != 0)
        return std::nullopt;
    std::string plain;
    for (std::size_t at = head_size; at < sealed.size();) {
        // Every chunk but the last takes 65536 + 17 = 65553 bytes. A text of 70000 bytes is
        // therefore read as 65553 and then 4464 + 17 = 4481 bytes.
        const std::size_t size = std::min(chunk_size + chunk_overhead, sealed.size() - at);
        std::string out(size, '\0');
        unsigned long long length = 0;
        unsigned char tag = 0;
        if (size < chunk_overhead ||
            crypto_secretstream_xchacha20poly1305_pull(&state, reinterpret_cast<unsigned char*>(out.data()), &length,
                                                       &tag, bytes_of(sealed) + at, size,
                                                       at == head_size ? bytes_of(sealed) : nullptr,
                                                       at == head_size ? head_size : 0) != 0)
            return std::nullopt;
        plain.append(out, 0, length);
        at += size;
        const bool last = at == sealed.size();
        // A full chunk at the end of the file is refused even if it is tagged final, in keeping
        // with chunks_as_sealed, which puts a shorter, possibly empty, chunk after the full ones.
        if (last && size == chunk_size + chunk_overhead) return std::nullopt;
        if (tag != (last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
                         : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE))
            return std::nullopt;
        if (last) return OpenedStream{plain, version, code_page};
    }
    // Reached when the file ends right after its header, without a single chunk.
    return std::nullopt;
}

}  // namespace kelu::test
