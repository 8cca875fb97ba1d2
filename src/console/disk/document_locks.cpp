#include "console/disk/document_locks.h"

#include <cerrno>

#include "console/model/error.h"
#include "console/system/file_lock.h"

namespace kelu {

std::uint64_t lock_offset(const std::string& full_name) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : full_name) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash & ((1ull << 62) - 1);
}

namespace {

// The byte comes from the document's own name: the lock file is the folder's own
// however the folder was reached (a link to it, "..", another folder to start from).
std::uint64_t own_offset(const std::string& full_name) {
    const std::size_t slash = full_name.rfind('/');
    return lock_offset(slash == std::string::npos ? full_name : full_name.substr(slash + 1));
}

}  // namespace

bool DocumentLocks::take(const std::string& folder, const std::string& full_name, FileAction action) {
    for (const Held& held : held_)
        if (held.full_name == full_name) return false;
    UniqueFd fd = open_lock_file(folder + "/.kelu.lock");
    // The lock file is created if need be, so only a missing folder gives ENOENT.
    if (!fd) fail(file_error(action, errno, errno == ENOENT || errno == ENOTDIR));
    switch (try_lock_byte(fd.get(), own_offset(full_name))) {
    case ByteLock::taken: break;
    case ByteLock::held_elsewhere: fail(ErrorCode::permission_denied);
    case ByteLock::failed: fail(file_error(action, errno, false));
    }
    held_.push_back({full_name, std::move(fd)});
    return true;
}

bool DocumentLocks::held_elsewhere(const std::string& folder, const std::string& full_name) const {
    for (const Held& held : held_)
        if (held.full_name == full_name) return false;
    return byte_locked(folder + "/.kelu.lock", own_offset(full_name));
}

void DocumentLocks::release(const std::string& full_name) {
    std::erase_if(held_, [&](const Held& held) { return held.full_name == full_name; });
}

}  // namespace kelu
