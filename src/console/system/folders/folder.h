// A folder held by its descriptor: its files are looked at, made, named and removed
// through it, so that a folder renamed or moved meanwhile keeps them, and no name is
// ever followed through a link. Each call that fails leaves errno as the failing call
// set it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/os/locked_memory.h"
#include "console/system/files/file_at.h"
#include "console/system/files/regular_file.h"
#include "console/system/files/unique_fd.h"

namespace kelu {

// Which folder this is, whatever its path: equal identities are the same folder.
struct FolderIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FolderIdentity&) const = default;
};

enum class EntryKind { missing, regular, link, other, failed };

// Whether the file system keeps the modes given to a file (vfat, exFAT and some FUSE
// folders show one mode for every file): the mode is changed and looked at, then set
// to 0600, which a new file of this program has.
bool modes_kept(int fd);

// What lies under a name, and who owns it.
struct Entry {
    EntryKind kind = EntryKind::missing;
    uid_t owner = 0;
    mode_t mode = 0;
};

class Folder {
public:
    Folder() = default;
    // The folder at the path (links in the path are followed); false when it cannot be opened.
    bool open(const std::string& path);
    explicit operator bool() const { return static_cast<bool>(fd_); }
    int fd() const { return fd_.get(); }

    // Taken when the folder is opened.
    FolderIdentity identity() const { return identity_; }

    // What lies under the name (a link is not followed).
    Entry entry(const std::string& name) const;
    // The stamp of what lies under the name (a link's own); nothing when it cannot be read.
    std::optional<FileMarks> marks(const std::string& name) const;
    // This user may make and remove entries here (false, with errno, on a read-only disk too).
    bool may_change() const;
    // This user may write the file under the name.
    bool may_write(const std::string& name) const;
    // This user may put another file under the name: in a folder with the sticky bit,
    // only the owner of the folder or of what has the name may (or a privileged user).
    bool may_replace(const std::string& name) const;
    // The entry names ("." and ".." left out); empty when they cannot be read.
    std::vector<std::string> names() const;

    // A regular file of the folder for reading, never through a link; a FIFO or device
    // is refused before anything could block on it.
    OpenedFile open_regular(const std::string& name) const;
    // The same for reading and writing, so that it can be locked.
    OpenedFile open_regular_for_update(const std::string& name) const;
    // All the bytes of a regular file of the folder; nothing when it cannot be read.
    std::optional<LockedString> contents(const std::string& name) const;
    // The name leads to this open file, and it has not been removed.
    bool holds(const std::string& name, int file) const;
    // A new file of mode 0600 with no name, for reading and writing; empty where the file
    // system has none (EOPNOTSUPP, EISDIR or EINVAL) or it cannot be made.
    UniqueFd unnamed_file() const;
    // A new file of mode 0600 under a name that nothing has, never through a link.
    UniqueFd new_file(const std::string& name) const;
    // Gives an unnamed file a name that nothing has.
    bool link_unnamed(int file, const std::string& name) const;
    // Gives a file a second name that nothing has (EEXIST when something has it).
    bool link(const std::string& from, const std::string& to) const;
    // Puts the entry under a new name, replacing what had it.
    bool rename(const std::string& from, const std::string& to) const;
    bool remove(const std::string& name) const;
    // fsync of the folder: the names it holds now last through a power cut.
    bool sync() const;

private:
    UniqueFd fd_;
    FolderIdentity identity_;
};

// The absolute current directory; nothing when it cannot be read.
std::optional<std::string> current_directory();

// The user this program runs as (its effective uid): the owner its own files have.
uid_t this_user();

// True for the errno of an unnamed file the file system cannot make.
bool no_unnamed_files(int error);

}  // namespace kelu
