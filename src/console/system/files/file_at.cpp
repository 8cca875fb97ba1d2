/*
 * Takes a snapshot of a regular file's stat data, by descriptor or by name, which callers can
 * compare with a later one. Both ways go through marks_of, so their results are comparable.
 */
#include "console/system/files/file_at.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kelu {

namespace {

std::optional<FileMarks> marks_of(const struct stat& info) {
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    // The mask drops the file type bits: 0100644 becomes 0644.
    return FileMarks{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                     static_cast<std::uint64_t>(info.st_size), static_cast<std::int64_t>(info.st_mtim.tv_sec),
                     static_cast<std::int64_t>(info.st_mtim.tv_nsec), info.st_uid,
                     static_cast<mode_t>(info.st_mode & 07777)};
}

}  // namespace

std::optional<FileMarks> regular_file_marks(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    return marks_of(info);
}

std::optional<FileMarks> regular_file_marks_at(int folder, const std::string& name) {
    struct stat info {};
    // The link itself is examined, and marks_of then turns it down as not regular.
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return marks_of(info);
}

std::optional<std::uint64_t> current_offset(int fd) {
    // Moving by 0 from the current place only reports it; a pipe fails here.
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0) return std::nullopt;
    return static_cast<std::uint64_t>(at);
}


}  // namespace kelu
