/*
 * Holds a folder by one open descriptor and works on its entries relative to it, so that the path
 * matters only while the folder is opened. open must succeed first, since the other methods pass
 * its fd_ to the system. A new file starts in unnamed_file or new_file, takes a name through
 * link_unnamed or rename, and sync then makes that name last.
 */
#include "console/system/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "base/fault_hook.h"
#include "base/wiping_allocator.h"
#include "console/system/io.h"

namespace kelu {

bool Folder::open(const std::string& path) {
    fd_.reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd_) return false;
    struct stat info;
    if (::fstat(fd_.get(), &info) != 0) {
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
    // The mask keeps the permission, set-id and sticky bits and drops the file type: 0100644 gives
    // 0644.
    return {kind, info.st_uid, info.st_mode & 07777};
}

namespace {

FileStamp stamp_from(const struct stat& info) {
    // The time becomes one count of nanoseconds: 2 s and 5 ns give 2000000005. The cast comes
    // before the product, so that it is worked out in 64 bits even where time_t is narrower.
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::uint64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

}  // namespace

std::optional<FileStamp> stamp_of(int fd) {
    struct stat info;
    if (::fstat(fd, &info) != 0) return std::nullopt;
    return stamp_from(info);
}

std::optional<FileStamp> Folder::stamp(const std::string& name) const {
    struct stat info;
    if (::fstatat(fd_.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return stamp_from(info);
}

bool Folder::may_change() const { return ::faccessat(fd_.get(), ".", W_OK | X_OK, AT_EACCESS) == 0; }

bool Folder::may_write(const std::string& name) const {
    return ::faccessat(fd_.get(), name.c_str(), W_OK, AT_EACCESS) == 0;
}

std::vector<std::string> Folder::names() const {
    std::vector<std::string> found;
    // closedir closes the descriptor it was given, so fd_ itself cannot be handed over. Opening
    // "." afresh, unlike dup, also gives a read position of its own, so that each call lists from
    // the start.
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

std::optional<LockedString> Folder::contents(const std::string& name) const {
    OpenedFile opened = open_regular(name);
    if (!opened) return std::nullopt;
    // What is read may be a plain leftover of an earlier version: it stays in locked memory.
    LockedString bytes;
    char block[4096];
    ssize_t got;
    while ((got = read_some(opened.fd.get(), block, sizeof block)) > 0) bytes.append(block, static_cast<std::size_t>(got));
    // Wiped before the result is looked at, so that a read that fails halfway leaves no file bytes
    // in this block either.
    wipe_memory(block, sizeof block);
    if (got < 0) return std::nullopt;
    return bytes;
}

UniqueFd Folder::unnamed_file() const {
    fault_point(FaultPoint::open);
    // O_EXCL is left out because it would forbid linkat to name the file later.
    UniqueFd fd(::openat(fd_.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    // The mode is 0600 whatever the umask left of it.
    if (fd && ::fchmod(fd.get(), 0600) != 0) {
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
    // The /proc entry is itself a link: without AT_SYMLINK_FOLLOW the call would try to link that
    // entry and not the open file.
    if (::linkat(AT_FDCWD, self, fd_.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    // Without /proc, the same link needs the privilege to link by descriptor.
    return errno == ENOENT && ::linkat(file, "", fd_.get(), name.c_str(), AT_EMPTY_PATH) == 0;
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

std::optional<std::string> current_directory() {
    // Only ERANGE, a buffer too small, leads to another try: a path of 5000 bytes fails with 4096
    // and fits in 8192.
    std::vector<char> buffer(4096);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
        if (errno != ERANGE) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}

uid_t this_user() { return ::geteuid(); }

// Other errors, such as EACCES or ENOSPC, give false, so that a real failure is not taken for a
// missing feature.
bool no_unnamed_files(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

}  // namespace kelu
