// The lock a run holds on a document it writes, from the moment its name is taken until
// its seal: another run of this user that would write the same document is refused with
// "Permission denied". The document is its folder's identity (device and inode, taken
// through the folder's descriptor) and its name in capitals, so that DOC and doc are one
// document, and a folder renamed or reached through a link keeps its lock. The lock is a
// byte of a lock file in the user's private runtime folder, never in the documents'
// folder where another user could plant one; it is held by an open file description, so
// it goes with the run however the run ends, kill -9 and a power cut included.
#pragma once

#include <cstdint>
#include <string>

#include "console/system/folder.h"
#include "console/system/unique_fd.h"

namespace kelu {

class DocumentLock {
public:
    DocumentLock() = default;
    // Takes the lock; "Permission denied" when another run holds it, "Device I/O error"
    // when the runtime folder or its lock file cannot be had.
    void take(const std::string& runtime_setting, const FolderIdentity& folder, const std::string& folded_name);
    bool held() const { return static_cast<bool>(fd_); }

private:
    UniqueFd fd_;
};

// The byte of the lock file that stands for a document: a 62-bit hash of its folder's
// identity and its name (two documents that share a byte refuse each other, rarely).
std::uint64_t lock_offset(const FolderIdentity& folder, const std::string& folded_name);

}  // namespace kelu
