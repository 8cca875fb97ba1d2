// The marks that tell whether a file has changed between two readings, and where a
// descriptor's offset stands.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kelu {

// What changes when a file is rewritten, replaced, grown or given to another: its device
// and inode, its size, its time of last change to the bytes, its owner and mode.
struct FileMarks {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified_seconds = 0, modified_nanoseconds = 0;
    uid_t owner = 0;
    mode_t mode = 0;  // the permission bits
    bool operator==(const FileMarks&) const = default;
};

// The marks of the regular file open on the descriptor; nothing for anything else (a
// pipe, a terminal) or when fstat fails.
std::optional<FileMarks> regular_file_marks(int fd);
// The marks of what lies under the name in the folder of that descriptor (a link not
// followed); nothing when it is not a regular file or cannot be looked at.
std::optional<FileMarks> regular_file_marks_at(int folder, const std::string& name);

// The descriptor's current offset; nothing where it has none.
std::optional<std::uint64_t> current_offset(int fd);


}  // namespace kelu
