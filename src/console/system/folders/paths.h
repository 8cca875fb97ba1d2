// Names on the disk looked at and removed by their path, for what is named by
// the user's typing rather than held by a folder's descriptor. A call that fails leaves
// errno as the failing call set it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace kelu {

// What lies under a path.
struct PathFacts {
    bool exists = false;
    bool regular = false;
    bool folder = false;
    uid_t owner = 0;
    mode_t mode = 0;
};

// What lies under the path; a link is followed only when follow_link says so.
PathFacts look_at(const std::string& path, bool follow_link);

// Whether something lies under the path, a link followed to it (path_exists) or not
// (entry_exists).
bool path_exists(const std::string& path);
bool entry_exists(const std::string& path);

// Belongs to this user (or to root, who may change anything anyway), and neither its
// group nor others may write to it.
bool only_this_user_may_change(const PathFacts& facts);

// This user may execute the file.
bool may_execute(const std::string& path);

// Removes the file (not a folder) under the path.
bool remove_file(const std::string& path);

// The path of this program's own file; nothing when it cannot be read.
std::optional<std::string> own_program_path();

}  // namespace kelu
