// The locks a run holds on the documents it has in hand (being written, sealed, shown,
// printed or returned): another run that reaches one of them is refused at once with
// "Permission denied". One byte of the lock file .kelu.lock in the document's folder
// stands for the document, chosen by its own name in capitals, so that DOC and doc are
// one document, and so is a document reached through a link to its folder. The lock is held by an open file description, so it goes with the run
// however the run ends; the empty lock file stays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/disk/errno_errors.h"
#include "console/system/unique_fd.h"

namespace kelu {

class DocumentLocks {
public:
    // folder: where the document lies; full_name: its full name in capitals. A lock file
    // that cannot be opened ends the run with the error of that action. True when the
    // lock was taken now, false when this run held it already.
    bool take(const std::string& folder, const std::string& full_name, FileAction action);
    void release(const std::string& full_name);
    // True when another run holds the document (a file read, help.dir say, is refused then).
    bool held_elsewhere(const std::string& folder, const std::string& full_name) const;

private:
    struct Held {
        std::string full_name;
        UniqueFd fd;
    };
    std::vector<Held> held_;
};

// The byte of the lock file that stands for a document: a 62-bit hash of its own
// name in capitals (two names that share a byte only refuse each other, rarely).
std::uint64_t lock_offset(const std::string& full_name);

}  // namespace kelu
