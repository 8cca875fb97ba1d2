// The journal's file, ".<name>.journal" beside the document (mode 0600, never through a
// link); every number little endian. Version 2, written now:
//   offset  size  field
//        0     8  magic "KELUJRNL"
//        8     1  version, 2
//        9     1  1 when its blocks are sealed under a key of the keyring, 0 when it
//                 has no key and holds no block (it only claims the name)
//       10     2  code page of the text
//       12    16  key id: the key is "kelu-journal:" and these bytes in hex
//       28    24  secretstream header
//       52    32  the machine's id (/etc/machine-id), as read, zero-padded
//       84    36  the boot's id, as read, zero-padded
//      120    64  the user namespace's link, as read, zero-padded
//      184    16  BLAKE2b checksum of the 184 bytes before it
//      200        records, each a 4-byte length and that many bytes: a block of at most
//                 512 bytes sealed as one chunk (and 17)
// Version 1, of earlier runs, had the code page at 9, the key id at 11, the stream
// header at 27 and its records from 51; it was always keyed.
// The first chunk's associated data: the header's bytes, the folder's device and inode
// (8 bytes each), the uid (4 bytes), the document's name in capitals.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_buffer.h"
#include "console/system/machine/machine_place.h"

namespace kelu {

inline constexpr std::size_t journal_block = file_buffer_size;
inline constexpr std::size_t journal_key_id_size = 16;
// The most a journal holds: a full document's blocks (479 lines of 255 characters, each
// with its quotes and CR LF) and their records, and its header.
std::size_t largest_journal();

struct JournalHeader {
    unsigned version = 2;
    bool keyed = true;
    unsigned code_page = 437;
    std::string key_id;         // journal_key_id_size bytes
    std::string stream_header;  // the secretstream's header
    MachinePlace place;         // empty in version 1
};

// The description of a journal's key in the keyring: "kelu-journal:" and its id in hex.
std::string journal_key_description(std::string_view key_id);

// The header's bytes, version 2.
std::string header_bytes(const JournalHeader& header);
// The header at the start of a journal's bytes, and its size; nothing when it is not a
// sound one (another magic or version, a checksum that fails).
std::optional<std::pair<JournalHeader, std::size_t>> read_header(std::string_view bytes);

// One record's bytes, appended.
void append_record(std::string& out, std::string_view sealed_chunk);

struct Records {
    std::vector<std::string_view> chunks;
    bool damaged = false;  // a record of a length no block has, with more bytes after it
};
// The records after the header. A last record that is short, or whose length runs past
// the end, is the cut-short tail: the whole ones before it stand.
Records read_records(std::string_view after_header, std::size_t chunk_overhead);

}  // namespace kelu
