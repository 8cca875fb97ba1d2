/*
 * Keeps a folder open by descriptor and gives WholeFile the steps it puts in order: make a file,
 * link or rename it to its name, then sync the folder. open must succeed first, since the other
 * methods work relative to its fd_. Several callers decide by errno what to do next, so the
 * cleanup after a failed step must not change it.
 */
#include "console/system/folders/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "base/os/fault_hook.h"
#include "base/secrets/wiping_allocator.h"
#include "console/system/files/io.h"

namespace kelu {

bool Folder::open(const std::string& path) {
    fd_.reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd_) return false;
    struct stat info;
    if (::fstat(fd_.get(), &info) != 0) {
        // A folder whose identity cannot be read counts as not opened, so that a set fd_ comes
        // with the identity of that same folder.
        fd_.reset();
        return false;
    }
    identity_ = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return true;
}

Entry Folder::entry(const std::string& name) const {
    struct stat info;
    if (::fstatat(fd_.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return {errno == ENOENT ? EntryKind::missing : EntryKind::failed, 0, 0};
    EntryKind kind = S_ISREG(info.st_mode) ? EntryKind::regular : S_ISLNK(info.st_mode) ? EntryKind::link : EntryKind::other;
    return {kind, info.st_uid, info.st_mode & 07777};
}

std::optional<FileMarks> Folder::marks(const std::string& name) const {
    return regular_file_marks_at(fd_.get(), name);
}

// Making or removing an entry takes both write and search permission. AT_EACCESS checks the
// effective user, whose rights the later calls use, and not the real one.
bool Folder::may_change() const { return ::faccessat(fd_.get(), ".", W_OK | X_OK, AT_EACCESS) == 0; }

bool Folder::may_write(const std::string& name) const {
    return ::faccessat(fd_.get(), name.c_str(), W_OK, AT_EACCESS) == 0;
}

bool Folder::may_replace(const std::string& name) const {
    struct stat folder, entry;
    // A failed look here or at the entry gives true, so true is no promise: the rename itself may
    // still fail. In a folder of mode 01777 owned by user 0, user 1000 gets false for an entry of
    // user 1001 and true for a free name.
    if (::fstat(fd_.get(), &folder) != 0 || (folder.st_mode & S_ISVTX) == 0) return true;
    if (::fstatat(fd_.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return true;
    const uid_t user = ::geteuid();
    return user == 0 || folder.st_uid == user || entry.st_uid == user;
}

std::vector<std::string> Folder::names() const {
    std::vector<std::string> found;
    int copy = ::openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0) return found;
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
        ::close(copy);
        return found;
    }
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") found.push_back(std::move(name));
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

OpenedFile Folder::open_regular(const std::string& name) const {
    fault_point(FaultPoint::open);
    return open_regular_at(fd_.get(), name, false);
}

OpenedFile Folder::open_regular_for_update(const std::string& name) const {
    fault_point(FaultPoint::open);
    return open_regular_for_update_at(fd_.get(), name);
}

bool Folder::holds(const std::string& name, int file) const {
    struct stat named, open_file;
    // A link under the name has an inode of its own and so does not match. The name is looked at
    // before the open file: a removal between the two calls then shows as a link count of 0.
    return ::fstatat(fd_.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(file, &open_file) == 0 &&
           named.st_dev == open_file.st_dev && named.st_ino == open_file.st_ino && open_file.st_nlink > 0;
}

std::optional<LockedString> Folder::contents(const std::string& name) const {
    OpenedFile opened = open_regular(name);
    if (!opened) return std::nullopt;
    // What is read may be a plain leftover of an earlier version: it stays in locked memory.
    return read_to_end(opened.fd.get(), SIZE_MAX);
}

UniqueFd Folder::unnamed_file() const {
    fault_point(FaultPoint::open);
    UniqueFd fd(::openat(fd_.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    // The mode is 0600 whatever the umask left of it.
    if (fd && ::fchmod(fd.get(), 0600) != 0) {
        // Closing may change errno, and WholeFile passes it to no_unnamed_files to choose between
        // a private name and giving up.
        int error = errno;
        fd.reset();
        errno = error;
    }
    return fd;
}

UniqueFd Folder::new_file(const std::string& name) const {
    fault_point(FaultPoint::open);
    UniqueFd fd(::openat(fd_.get(), name.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, 0600));
    // The mode is 0600 whatever the umask left of it.
    if (fd && ::fchmod(fd.get(), 0600) != 0) {
        // The name was made just above and is taken away again, so that a failure leaves no empty
        // file behind.
        int error = errno;
        ::unlinkat(fd_.get(), name.c_str(), 0);
        errno = error;
        return UniqueFd();
    }
    return fd;
}

bool Folder::link_unnamed(int file, const std::string& name) const {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", file);
    // When the name is taken, errno stays EEXIST, as the second linkat runs only after ENOENT;
    // WholeFile draws another private name on EEXIST alone.
    if (::linkat(AT_FDCWD, self, fd_.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    // Without /proc, the same link needs the privilege to link by descriptor.
    return errno == ENOENT && ::linkat(file, "", fd_.get(), name.c_str(), AT_EMPTY_PATH) == 0;
}

bool Folder::link(const std::string& from, const std::string& to) const {
    return ::linkat(fd_.get(), from.c_str(), fd_.get(), to.c_str(), 0) == 0;
}

bool Folder::rename(const std::string& from, const std::string& to) const {
    fault_point(FaultPoint::rename);
    return ::renameat(fd_.get(), from.c_str(), fd_.get(), to.c_str()) == 0;
}

bool Folder::remove(const std::string& name) const {
    fault_point(FaultPoint::remove);
    return ::unlinkat(fd_.get(), name.c_str(), 0) == 0;
}

bool Folder::sync() const {
    fault_point(FaultPoint::sync_folder);
    return ::fsync(fd_.get()) == 0;
}

bool modes_kept(int fd) {
    struct stat info;
    // 0640 is tried first because a file system that shows 0600 for every file would pass a test
    // of 0600 alone.
    const bool kept = ::fchmod(fd, 0640) == 0 && ::fstat(fd, &info) == 0 && (info.st_mode & 07777) == 0640;
    // The fchmod stands before kept, so that the file goes back to 0600 even when the first test
    // failed.
    return ::fchmod(fd, 0600) == 0 && kept && ::fstat(fd, &info) == 0 && (info.st_mode & 07777) == 0600;
}

std::optional<std::string> current_directory() {
    std::vector<char> buffer(4096);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
        if (errno != ERANGE) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}

uid_t this_user() { return ::geteuid(); }

// On true, WholeFile makes the file under a private name instead; on any other error it stays
// without a file.
bool no_unnamed_files(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

}  // namespace kelu
