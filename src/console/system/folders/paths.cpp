#include "console/system/folders/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

namespace kelu {

PathFacts look_at(const std::string& path, bool follow_link) {
    struct stat info {};
    int result = follow_link ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
    if (result != 0) return {};
    return {true, S_ISREG(info.st_mode), S_ISDIR(info.st_mode), info.st_uid, info.st_mode};
}

bool path_exists(const std::string& path) { return look_at(path, true).exists; }

bool entry_exists(const std::string& path) { return look_at(path, false).exists; }

bool only_this_user_may_change(const PathFacts& facts) {
    return facts.exists && (facts.owner == ::geteuid() || facts.owner == 0) && (facts.mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool may_execute(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::optional<std::string> own_program_path() {
    char path[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return std::nullopt;
    return std::string(path, static_cast<std::size_t>(length));
}

}  // namespace kelu
