/*
 * Opens existing regular files, and creates new ones that replace what a path held. The opening
 * functions differ only in their flags and meet in open_regular_with, which checks the type on the
 * open descriptor. Results come back as an OpenedFile holding a descriptor, an error number or the
 * not_regular mark.
 */
#include "console/system/files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "base/parent_folder.h"
#include "console/system/folders/folder_sync.h"

namespace kelu {

namespace {

OpenedFile failed(int error) {
    OpenedFile opened;
    opened.error = error;
    return opened;
}

OpenedFile refused() {
    OpenedFile opened;
    opened.not_regular = true;
    return opened;
}

}  // namespace

OpenedFile open_regular(const std::string& path, bool follow_link) {
    return open_regular_at(AT_FDCWD, path, follow_link);
}

namespace {

OpenedFile open_regular_with(int folder, const std::string& name, int flags) {
    UniqueFd fd(::openat(folder, name.c_str(), flags));
    // With O_NOFOLLOW, ELOOP is taken to mean that the name is a link, which counts as not
    // regular. When links are followed it is a real loop of links and stays an error.
    if (!fd) return errno == ELOOP && (flags & O_NOFOLLOW) ? refused() : failed(errno);
    struct stat info;
    if (::fstat(fd.get(), &info) != 0) return failed(errno);
    if (!S_ISREG(info.st_mode)) return refused();
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    OpenedFile opened;
    opened.fd = std::move(fd);
    return opened;
}

}  // namespace

OpenedFile open_regular_at(int folder, const std::string& name, bool follow_link) {
    // Not blocking, so that a FIFO without a writer cannot hold the open; a regular
    // file reads the same either way.
    return open_regular_with(folder, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (follow_link ? 0 : O_NOFOLLOW));
}

OpenedFile open_regular_for_update_at(int folder, const std::string& name) {
    // Links are not followed here, whoever asks, since the file may be written to.
    return open_regular_with(folder, name, O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
}

OpenedFile create_replacing(const std::string& path) {
    struct stat info;
    // lstat looks at the link itself: a link passes, even a dangling one, and the rename below
    // replaces it and not its target.
    if (::lstat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) return refused();
        // A file the user may not write keeps its content: it is not replaced either.
        if (S_ISREG(info.st_mode) && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return failed(errno);
    }
    std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // The temporary name lies in the same folder because rename cannot cross file systems:
    // "out/a.txt" gives "out/.a.txt.XXXXXX".
    std::string pattern = folder + "." + base + ".XXXXXX";
    // mkostemp writes the chosen letters into its argument, so it needs a writable copy ending in
    // a null.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkostemp creates with O_EXCL (so never through a link) and mode 0600.
    UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd) return failed(errno);
    if (::fchmod(fd.get(), 0600) != 0 || ::rename(name.data(), path.c_str()) != 0) {
        // Saved first, because unlink may change errno.
        int error = errno;
        ::unlink(name.data());
        return failed(error);
    }
    sync_folder(parent_folder(path));
    OpenedFile opened;
    // The descriptor still leads to the new, empty file after the rename, so the caller writes
    // through it directly.
    opened.fd = std::move(fd);
    return opened;
}

}  // namespace kelu
