#include "console/disk_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>

namespace kelu {

namespace {

// The entry of a folder that stands for a part: the exact spelling, else the first
// entry in byte order that is the same in capitals.
std::optional<std::string> matching_entry(const std::string& folder, const std::string& typed, const std::string& wanted) {
    struct stat info;
    if (lstat((folder + typed).c_str(), &info) == 0) return typed;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* entry = readdir(dir)) {
        std::string_view found = entry->d_name;
        if (found.size() != wanted.size() || capitals(found) != wanted) continue;
        if (!best || found < *best) best = std::string(found);
    }
    closedir(dir);
    return best;
}

}  // namespace

std::string disk_path(const ResolvedName& name) {
    std::string path = name.start;
    bool matching = true;  // once a part is missing, nothing below it can match
    for (std::size_t i = 0; i < name.parts.size(); ++i) {
        const NamePart& part = name.parts[i];
        std::string wanted = cp437_to_utf8(part.capitals);
        std::optional<std::string> entry;
        if (matching) entry = matching_entry(path, cp437_to_utf8(part.typed), wanted);
        if (!entry) {
            matching = false;
            entry = small_letters(wanted);
        }
        path += *entry;
        if (i + 1 < name.parts.size()) path.push_back('/');
    }
    return path;
}

bool parent_is_directory(const std::string& path) {
    struct stat info;
    return stat(parent_folder(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace kelu
