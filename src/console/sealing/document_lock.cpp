/*
 * Turns a document's folder identity and folded name into one byte offset, and locks that byte in
 * a lock file of the user's runtime folder.
 */
#include "console/sealing/document_lock.h"

#include <optional>

#include "console/model/error.h"
#include "console/system/file_lock.h"
#include "console/system/runtime_folder.h"

namespace kelu {

namespace {

constexpr const char* lock_file_name = "kelu-documents.lock";

// Bytes are taken unsigned, so that a character above 127 is not sign-extended into the upper
// bits; the product wraps at 64 bits.
void add_to_hash(std::uint64_t& hash, std::string_view bytes) {
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;  // FNV-1a
    }
}

std::string_view bytes_of(const std::uint64_t& value) { return {reinterpret_cast<const char*>(&value), sizeof value}; }

}  // namespace

std::uint64_t lock_offset(const FolderIdentity& folder, const std::string& folded_name) {
    std::uint64_t hash = 14695981039346656037ull;
    add_to_hash(hash, bytes_of(folder.device));
    add_to_hash(hash, bytes_of(folder.inode));
    add_to_hash(hash, folded_name);
    // The offset is at most 2^62 - 1, which stays positive in a signed 64-bit file offset.
    return hash & ((1ull << 62) - 1);
}

void DocumentLock::take(const std::string& runtime_setting, const FolderIdentity& folder,
                        const std::string& folded_name) {
    std::optional<std::string> runtime = private_runtime_folder(runtime_setting);
    if (!runtime) fail(ErrorCode::device_io_error);
    UniqueFd fd = open_lock_file(*runtime + "/" + lock_file_name);
    if (!fd) fail(ErrorCode::device_io_error);
    switch (try_lock_byte(fd.get(), lock_offset(folder, folded_name))) {
    case ByteLock::taken: break;
    case ByteLock::held_elsewhere: fail(ErrorCode::permission_denied);
    case ByteLock::failed: fail(ErrorCode::device_io_error);
    }
    // Kept only once the lock is got, so that held() stays false after a refusal.
    fd_ = std::move(fd);
}

}  // namespace kelu
