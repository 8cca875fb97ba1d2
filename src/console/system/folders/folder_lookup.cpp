#include "console/system/folders/folder_lookup.h"

#include <dirent.h>

#include <algorithm>

namespace kelu {

std::vector<std::string> folded_matches(const std::string& folder, std::string_view name,
                                        const std::function<std::string(std::string_view)>& fold) {
    std::vector<std::string> matches;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return matches;
    std::string wanted = fold(name);
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view found = entry->d_name;
        if (found.size() == name.size() && fold(found) == wanted) matches.emplace_back(found);
    }
    ::closedir(dir);
    std::sort(matches.begin(), matches.end());
    return matches;
}

}  // namespace kelu
