// What a run leaves on disk: the state of a file that nobody may touch, and the files
// that hold a piece of text that should lie nowhere in the clear.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelu::test {

// A file's bytes, inode and modification time.
struct FileState {
    std::string bytes;
    ino_t inode = 0;
    long long modified = 0;
    bool operator==(const FileState&) const = default;
};
FileState file_state(const std::string& path);

// A word no other test writes: the text's mark for files_holding.
std::string unique_marker();

// The files under the current folder, TMPDIR and HOME, /tmp, /var/tmp, /dev/shm and the
// user's home of the password database, whose bytes hold the text, but the paths
// excepted (a printer's destination). Only files changed since the
// moment are read, when one is given: a run can leave the text in no other.
std::vector<std::string> files_holding(const std::string& text, const std::vector<std::string>& except,
                                       std::optional<std::filesystem::file_time_type> since = std::nullopt);

}  // namespace kelu::test
