/*
 * The sealed bytes are copied into a nameless file, and fd_ is the only hold on them: closing it
 * discards the copy. Taking a new copy drops the earlier one first, and a copy that fails leaves
 * fd_ at -1. Putting it back uses it up: the file is synced, linked under a temporary name and
 * renamed over the document.
 */
#include "console/sealed_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "console/fault_hook.h"
#include "console/folders.h"
#include "console/system/io.h"
#include "console/system/regular_file.h"

namespace kelu {

namespace {

bool copy_bytes(int from, int to) {
    char block[65536];
    for (;;) {
        ssize_t got = read_some(from, block, sizeof block);
        if (got <= 0) return got == 0;
        if (!write_all(to, std::string_view(block, static_cast<std::size_t>(got)))) return false;
    }
}

}  // namespace

void SealedCopy::take(const std::string& sealed_path, const std::string& document_path) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    document_path_ = document_path;
    OpenedFile sealed = open_regular(sealed_path, false);
    if (!sealed) return;
    int from = sealed.fd.get();
    fault_point(FaultPoint::open);
    // It must be the document's own folder, since neither linkat nor rename can cross file
    // systems.
    int copy = ::open(parent_folder(document_path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (copy >= 0) {
        fault_point(FaultPoint::write);
        if (copy_bytes(from, copy)) fd_ = copy;
        else ::close(copy);
    }
}

SealedCopy::~SealedCopy() {
    if (fd_ >= 0) ::close(fd_);
}

bool SealedCopy::put_back() {
    if (fd_ < 0) return false;
    int copy = fd_;
    fd_ = -1;
    // The copy takes a name of its own for a moment, then replaces the document at once.
    std::string folder = parent_folder(document_path_);
    std::size_t slash = document_path_.rfind('/');
    // For a document b.doc the temporary name is .b.doc.sealed, in the same folder.
    std::string name = folder + "/." + document_path_.substr(slash == std::string::npos ? 0 : slash + 1) + ".sealed";
    std::string unnamed = "/proc/self/fd/" + std::to_string(copy);
    // The data is synced before it gets a name, so the rename cannot replace the document with
    // unwritten blocks.
    bool done = ::fsync(copy) == 0 &&
                ::linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    ::close(copy);
    if (!done) return false;
    fault_point(FaultPoint::rename);
    if (std::rename(name.c_str(), document_path_.c_str()) != 0) {
        ::unlink(name.c_str());
        return false;
    }
    sync_folder(folder);
    return true;
}

}  // namespace kelu
