// The journal of a document being typed: the blocks of its plain form as the 512-byte
// buffer would have written them out, each sealed as one secretstream chunk and flushed
// with fdatasync, under a random key that never touches a disk: it lives in the kernel's
// keyring. A run that dies therefore loses no more than the original's buffer would, and
// the next new document of that name in that folder, by the same user, gives the lines
// back. The folder's identity, the user and the document's name in capitals are the
// first chunk's associated data, so a journal planted by someone else, or moved from
// another folder, never opens. Where the kernel refuses keyrings the lines stay in
// memory only.
//
// The file, ".<name>.journal" beside the document (mode 0600, never through a link);
// every number little endian:
//   offset  size  field
//        0     8  magic "KELUJRNL"
//        8     1  version, 1
//        9     2  code page of the text
//       11    16  key id: the key is "kelu-journal:" and these bytes in hex
//       27    24  secretstream header
//       51        chunks, each a 4-byte length and that many bytes (a block and 17)
// The first chunk's associated data: the 51 header bytes, the folder's device and inode
// (8 bytes each), the uid (4 bytes), the name in capitals.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/locked_memory.h"
#include "console/system/folder.h"
#include "console/system/keyring.h"

namespace kelu {

struct JournalIdentity {
    FolderIdentity folder;
    unsigned user = 0;
    std::string folded_name;  // the document's file name in capitals
    unsigned code_page = 437;
};

class Journal {
public:
    enum class Found {
        none,        // no journal: a new document
        recovered,   // its blocks are in the plain text, and it goes on from there
        lost,        // its key is gone: the journal is removed and its lines are lost
        left_alone,  // someone else's, of another folder or name, or damaged: left as it lies
    };

    // The folder must outlive the journal. file_name: the document's file name.
    Journal(const Folder& folder, const std::string& file_name, JournalIdentity identity);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Looks for a journal left by a run that ended before its seal.
    Found open(LockedString& plain);
    // Seals the block into the journal and flushes it; ends the run on a failed write.
    void append(std::string_view block);
    // Once the document is sealed: the file and its key go.
    void remove();

private:
    struct Keys;
    void start(std::string_view first_blocks, std::string_view key_id);
    std::string first_chunk_data() const;
    void add_chunk(std::string& out, std::string_view block, bool first);

    const Folder& folder_;
    std::string file_name_;
    JournalIdentity identity_;
    std::optional<Keyring> keyring_;
    LockedPtr<Keys> keys_;
    UniqueFd fd_;
    std::string header_;
};

// The journal's file name for a document's file name: "." and the name in small
// letters, ".journal", so that DOC.DIR and doc.dir share one.
std::string journal_name(const std::string& file_name);

}  // namespace kelu
