// The sealed form written and read by libsodium alone, apart from C and D, at one lane:
// version 1 as the earlier C wrote it, and versions 2 and 3 with chunks and tags of a
// test's choosing, so that D can be given forms C never writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelu::test {

// Where the header fields of version 2 lie; version 3 puts the code page after the lanes,
// and the salt and the secretstream header two bytes further.
inline constexpr std::size_t opslimit_at = 9, memlimit_at = 13, lanes_at = 21, salt_at = 22, stream_at = 38,
                             header_size = 62, chunk_size = 65536, chunk_overhead = 17;
inline constexpr std::size_t code_page_at = 22, salt_at_3 = 24, stream_at_3 = 40, header_size_3 = 64;

struct StreamChunk {
    std::string plain;
    unsigned char tag;  // crypto_secretstream_xchacha20poly1305_TAG_*
};

// The chunks C makes of a plain text: full ones tagged as messages, then a shorter final one.
std::vector<StreamChunk> chunks_as_sealed(const std::string& plain);

// Version 1: XChaCha20-Poly1305-IETF over the whole text, the header as associated data.
std::string sealed_version_1(const std::string& plain, const std::string& password, std::uint32_t passes = 1,
                             std::uint64_t memory = 8192);

// Version 2 at one lane, with the given chunks.
std::string sealed_version_2(const std::vector<StreamChunk>& chunks, const std::string& password,
                             std::uint32_t passes = 1, std::uint64_t memory = 8192);
// Version 3 at one lane, recording that code page.
std::string sealed_version_3(const std::vector<StreamChunk>& chunks, const std::string& password,
                             std::uint16_t code_page);

// A version 2 or 3 file of one lane, read field by field as the layout says; nothing
// unless every chunk opens, only the last one is final, and nothing follows it.
struct OpenedStream {
    std::string plain;
    unsigned version;
    unsigned code_page;  // 437 in version 2
};
std::optional<OpenedStream> opened_stream(const std::string& sealed, const std::string& password);


std::uint64_t little_endian(const std::string& bytes, std::size_t at, int size);
void set_little_endian(std::string& bytes, std::size_t at, int size, std::uint64_t value);

}  // namespace kelu::test
