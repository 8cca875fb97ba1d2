#include "console/disk/disk_names.h"

#include <optional>
#include <vector>

#include "base/parent_folder.h"
#include "console/model/error.h"
#include "console/system/folders/folder.h"
#include "console/system/folders/folder_lookup.h"
#include "console/system/folders/paths.h"

namespace kelu {

namespace {

// The entry of a folder that stands for a part: the exact spelling, else the first
// entry in byte order that is the same in capitals.
std::optional<std::string> matching_entry(const std::string& folder, const std::string& typed, const std::string& wanted) {
    if (entry_exists(folder + typed)) return typed;
    std::vector<std::string> matches =
        folded_matches(folder, wanted, [](std::string_view found) { return std::string(capitals(found)); });
    if (matches.empty()) return std::nullopt;
    return matches.front();
}

}  // namespace

ResolvedName resolve_typed_name(const Text& name, Wildcards wildcards) {
    auto resolved = resolve_name(name, current_directory(), wildcards);
    if (const ErrorCode* code = std::get_if<ErrorCode>(&resolved)) fail(*code);
    return std::get<ResolvedName>(std::move(resolved));
}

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
    return look_at(parent_folder(path), true).folder;
}

}  // namespace kelu
