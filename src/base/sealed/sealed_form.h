// The sealed form of a document, as C writes it, D reads it and kelu recognises it: a
// header, then the plain form enciphered under a key that Argon2id derives from the
// password. Every number is little endian. Also the notice form D gives for a document
// it cannot open, and the rule by which a file is taken as plain.
//
// Version 1 (read only): one Argon2id lane, the text in one piece under
// XChaCha20-Poly1305-IETF with the header as associated data.
//   offset  size  field
//        0     8  magic "KELUSEAL"
//        8     1  version, 1
//        9     4  Argon2id passes (opslimit)
//       13     8  Argon2id memory in bytes (memlimit)
//       21    16  salt
//       37    24  nonce
//       61     n  ciphertext of the n - 16 plain bytes, then the 16-byte tag
// It is never written now, and was at most about 124 KB when it was: a file of this
// version longer than version_1_largest_file is damaged, so that it can be held in memory
// and its tag checked before a byte of its text is given.
//
// Version 2 (read only): Argon2id over `lanes` lanes, the text in libsodium's secretstream
// (XChaCha20-Poly1305) in chunks of 65536 plain bytes; the last chunk is shorter (possibly
// empty) and tagged final. The 62 header bytes are the associated data of the first chunk.
//   offset  size  field
//        0     8  magic "KELUSEAL"
//        8     1  version, 2
//        9     4  Argon2id passes (opslimit)
//       13     8  Argon2id memory in bytes (memlimit)
//       21     1  Argon2id lanes
//       22    16  salt
//       38    24  secretstream header
//       62        the chunks, each 65536 + 17 bytes but the last
//
// Version 3 (written): version 2's layout with the code page of the plain form after the
// lanes; the 64 header bytes are the associated data of the first chunk. Versions 1 and
// 2 are code page 437.
//   offset  size  field
//        0     8  magic "KELUSEAL"
//        8     1  version, 3
//        9     4  Argon2id passes (opslimit)
//       13     8  Argon2id memory in bytes (memlimit)
//       21     1  Argon2id lanes
//       22     2  code page, 437 or 860
//       24    16  salt
//       40    24  secretstream header
//       64        the chunks, each 65536 + 17 bytes but the last
//
// The functions take the bytes of a file, or its first bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/sealed/key_costs.h"
#include "base/text/code_page.h"

namespace kelu {

inline constexpr std::string_view sealed_magic = "KELUSEAL";
inline constexpr unsigned char sealed_version = 3;  // the version C writes

inline constexpr std::size_t version_at = 8, passes_at = 9, memory_at = 13, lanes_at = 21;
inline constexpr std::size_t salt_size = 16, nonce_size = 24;
inline constexpr std::size_t version_1_header_size = 61, version_1_tag_size = 16;
inline constexpr std::size_t version_1_largest_file = 1 << 20;
inline constexpr std::size_t version_2_header_size = 62;
inline constexpr std::size_t version_3_header_size = 64, code_page_at = 22;
inline constexpr std::size_t longest_header_size = 64;
inline constexpr std::size_t chunk_plain_size = 65536, chunk_overhead = 17;
inline constexpr std::size_t chunk_sealed_size = chunk_plain_size + chunk_overhead;

// The header's size in that version; 0 for a version there is none of.
std::size_t header_size_of(unsigned char version);

struct SealedHeader {
    KdfCost cost;  // one lane in version 1
    std::array<unsigned char, salt_size> salt;
    std::array<unsigned char, nonce_size> nonce;  // from version 2: the secretstream header
    unsigned char version = sealed_version;
    CodePage code_page = CodePage::cp437;  // recorded from version 3
};

// The header's bytes, header_size_of(header.version) of them.
std::string encode_header(const SealedHeader& header);

// The bytes begin with the magic: they are meant to be in the sealed form.
bool has_magic(std::string_view bytes);

// The header at the start of the bytes, if it is whole, of a known version, of a cost D
// accepts (key_costs.h) and, in version 3, of a known code page.
std::optional<SealedHeader> parse_header(std::string_view first_bytes);

// Whether a sealed file of that header and that many bytes in all has room for its text
// as a whole: the tag of version 1 (and no more than its largest file), or, from version
// 2, a last chunk shorter than a full one.
bool whole_length(const SealedHeader& header, std::uint64_t file_size);

// A header D accepts and a whole length.
bool whole_sealed_file(std::string_view file);

// The notice form of a sealed file D cannot open (a wrong password, or a damaged file):
// the notice quoted as a document's one line, CR LF, Ctrl-Z, then the sealed bytes
// unchanged. A reader stops at the Ctrl-Z, so only the notice is shown.
inline constexpr std::string_view notice_opening =
    "\"Senha errada ou documento danificado: o documento continua cifrado.\"\r\n\x1a";
inline constexpr std::string_view unopened_notice = notice_opening.substr(1, notice_opening.size() - 5);

// Where the inner sealed bytes begin in a notice form: past its opening when the magic
// follows it; 0 when the bytes are no notice form holding the magic.
std::size_t sealed_offset(std::string_view bytes);

// The code page a file's plain form is in, by its first bytes: the one its header records
// (a notice form's inner header too); 437 for any other file, or none for a plain one.
std::optional<CodePage> recorded_code_page(std::string_view first_bytes);
inline constexpr std::size_t code_page_bytes_needed = notice_opening.size() + longest_header_size;

// The plain rule: a file is taken as plain (written by hand, or left plain by an
// earlier version) only when its bytes up to the first Ctrl-Z hold no byte below 32
// but CR, LF and Tab, and it does not begin as the sealed form ("KELU"), which is
// damaged rather. An empty file is an empty plain document.
bool plain_form(std::string_view bytes);

// The same rule taken piece by piece, for a file read a block at a time.
class PlainRule {
public:
    // Takes the next bytes; false once the bytes so far break the rule.
    bool take(std::string_view piece);
    bool kept() const { return kept_; }

private:
    std::size_t seen_ = 0;  // of the first four bytes, while they are "KELU" so far
    bool kept_ = true, past_end_ = false;
};

}  // namespace kelu
