// A file written whole before any name shows it: made in its folder with no name (or,
// where the file system has none, under a private name of its user's pattern), then
// synced, given its name and the folder synced, in that order, so that a kill at any
// moment leaves the name as it was or with the whole file, never a half. The ending says
// what happens to a name that is taken: link_new refuses it (a claim on a name),
// replace renames over it, and replace_if_held does so only while the name still leads
// to the file the caller holds (locked, or claimed by a lock of its own). A failure
// leaves errno as the failing call set it.
#pragma once

#include <cstddef>
#include <string>

#include "console/system/files/unique_fd.h"
#include "console/system/folders/folder.h"

namespace kelu {

class WholeFile {
public:
    // The letters or digits (of 62) that end a private name, drawn afresh for each of at
    // most 100 names tried.
    static constexpr std::size_t private_letters = 6;

    // What becomes of a private name that a kill leaves.
    enum class Leftovers {
        // A later writing of the name removes it: the unnamed file takes its private name
        // before the sync, and a private name removed on a failure is synced away.
        swept,
        // Nothing else removes it: SIGINT, SIGTERM, SIGHUP and SIGQUIT do before they
        // end the process (one such file at a time in a process), and an unnamed file
        // takes a private name only where its name is taken already.
        removed_on_signals,
    };

    enum class Placed {
        in_place,         // under its name, and the folder synced
        folder_unsynced,  // under its name, but the folder's sync failed: a power cut may lose the name
        unwritten,        // not synced, or no private name could be had: the name is as it was
        name_taken,       // link_new: something has the name; the file stays, for another try
        not_held,         // replace_if_held: the name leads elsewhere now, and is left so
        not_placed,       // the link or the rename failed: the name is as it was
    };

    // Made in the folder, which must outlive it; each private name is private_start and
    // the letters. False, with errno, when it could not be made.
    WholeFile(const Folder& folder, std::string name, std::string private_start, Leftovers leftovers);
    // A private name that stays is removed; an unnamed file simply goes.
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    explicit operator bool() const { return static_cast<bool>(fd_); }
    int fd() const { return fd_.get(); }
    // The descriptor, for writing on once the file is in place.
    UniqueFd take_fd() { return std::move(fd_); }

    // Synced, given the name only where nothing has it, and the folder synced.
    Placed link_new();
    // Synced, renamed over the name (the one moment the old file, if any, gives way),
    // and the folder synced.
    Placed replace();
    // The same, with the name checked right before the rename to lead still to held.
    Placed replace_if_held(int held);

private:
    bool on_signals() const { return leftovers_ == Leftovers::removed_on_signals; }
    template <class Give>
    bool take_private_name(Give give);
    bool link_private_name();
    void forget_private_name();
    void drop_private_name();
    // The private name dropped after a failed call, errno kept.
    Placed failed(Placed failure);
    Placed folder_synced();
    Placed replace_checked(int held);
    Placed rename_over(int held);

    const Folder& folder_;
    std::string name_;
    std::string private_start_;
    Leftovers leftovers_;
    UniqueFd fd_;
    std::string private_name_;  // while the file has one
};

}  // namespace kelu
