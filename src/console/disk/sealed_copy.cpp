/*
 * Holds a synced copy of a file in the document's folder and can rename it over the document. take
 * makes the copy, unnamed where the file system allows it, and fd_ then marks it as held. put_back
 * or give_up ends that state, and the destructor gives up a copy still held.
 */
#include "console/disk/sealed_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/fault_hook.h"
#include "base/folders.h"
#include "console/disk/errno_errors.h"
#include "console/model/error.h"
#include "console/system/io.h"
#include "console/system/regular_file.h"

namespace kelu {

namespace {

// Copies every byte; false with errno set on failure.
bool copy_bytes(int from, int to) {
    char block[65536];
    for (;;) {
        ssize_t got = read_some(from, block, sizeof block);
        if (got <= 0) return got == 0;
        if (!write_all(to, std::string_view(block, static_cast<std::size_t>(got)))) return false;
    }
}

std::string base_name(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool begins_sealed(int fd) {
    char magic[8];
    // pread leaves the file offset alone, so the copying that follows still starts at the first
    // byte.
    return pread(fd, magic, sizeof magic, 0) == static_cast<ssize_t>(sizeof magic) &&
           std::string_view(magic, sizeof magic) == "KELUSEAL";
}

}  // namespace

void SealedCopy::take(const std::string& sealed_path, const std::string& document_path) {
    // A copy held from an earlier call is dropped first, or its descriptor and hidden name would
    // be lost.
    give_up();
    document_path_ = document_path;
    const std::string folder = parent_folder(document_path);
    fault_point(FaultPoint::open);
    OpenedFile sealed = open_regular(sealed_path, false);
    if (!sealed) fail(sealed.not_regular ? ErrorCode::path_file_access_error
                                         : file_error(FileAction::open_for_reading, sealed.error, false));
    int from = sealed.fd.get();
    int copy = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // These errors are how open reports that unnamed files are not supported; others, such as a
    // full disk, go straight to the failure below.
    if (copy < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) && begins_sealed(from)) {
        std::string pattern = folder + "/." + base_name(document_path) + ".XXXXXX";
        copy = mkostemp(pattern.data(), O_CLOEXEC);
        if (copy >= 0) named_ = pattern;
    }
    if (copy < 0) fail(file_error(FileAction::transfer, errno, false));
    // Stored before the copying starts, so give_up can clean up after a failure.
    fd_ = copy;
    fault_point(FaultPoint::write);
    // A named copy also needs its folder synced, since its name is an entry there; an unnamed one
    // has none.
    bool done = copy_bytes(from, copy) && ::fsync(copy) == 0 && (named_.empty() || sync_folder(folder));
    if (!done) {
        // Saved first, because the calls in give_up may change errno.
        int error = errno;
        give_up();
        fail(file_error(FileAction::transfer, error, false));
    }
}

std::optional<KeyCost> SealedCopy::cost() const {
    if (fd_ < 0) return std::nullopt;
    char header[header_cost_size];
    if (pread(fd_, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return std::nullopt;
    return header_cost(std::string_view(header, sizeof header));
}

// May be called again at any time: once the fields are cleared it does nothing.
void SealedCopy::give_up() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!named_.empty()) {
        remove_synced(named_);
        named_.clear();
    }
}

SealedCopy::~SealedCopy() { give_up(); }

bool SealedCopy::put_back() {
    if (fd_ < 0) return false;
    std::string folder = parent_folder(document_path_);
    std::string name = named_;
    if (name.empty()) {
        // The unnamed copy takes a name of its own for a moment, then replaces the
        // document at once.
        name = folder + "/." + base_name(document_path_) + ".sealed";
        std::string unnamed = "/proc/self/fd/" + std::to_string(fd_);
        // A file left under this name would make linkat fail, as it does not replace an existing
        // one.
        if (::unlink(name.c_str()) == 0) sync_folder(folder);
        // Following the link under /proc reaches the open file itself. The descriptor must stay
        // open until the name exists, since an unnamed file vanishes with its last descriptor.
        bool linked = ::linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
        if (!linked) {
            give_up();
            return false;
        }
    }
    ::close(fd_);
    fd_ = -1;
    // From here only the local name tracks the copy, so a later give_up has nothing to remove.
    named_.clear();
    fault_point(FaultPoint::rename);
    // Both names lie in one folder, so the rename swaps the document in one step, with no moment
    // without a file under its name.
    if (std::rename(name.c_str(), document_path_.c_str()) != 0) {
        remove_synced(name);
        return false;
    }
    sync_folder(folder);
    return true;
}

}  // namespace kelu
