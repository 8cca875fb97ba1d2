/*
 * Recognises the hidden temporary names made from a document's file names and removes them from
 * its folder. remove_leftovers lists the folder and puts each entry to is_leftover, which compares
 * it in capitals with the patterns of every base name.
 */
#include "console/disk/leftovers.h"

#include <algorithm>
#include <cctype>

#include "base/folders.h"
#include "console/model/names.h"
#include "console/system/file_contents.h"

namespace kelu {

namespace {

// The six letters and digits a temporary name ends with.
bool temporary_suffix(std::string_view text) {
    return text.size() == 6 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

bool leftover_of(const std::string& entry, const std::string& base) {
    const std::string own = "." + base + ".";
    if (entry.starts_with(own)) {
        std::string_view rest = std::string_view(entry).substr(own.size());
        return temporary_suffix(rest) || rest == "SEALED";
    }
    const std::string check = ".." + base + ".";
    if (entry.starts_with(check)) {
        std::string_view rest = std::string_view(entry).substr(check.size());
        // 13 is six characters, a dot and six more, as in "DCHECK.A1B2C3" after "..DOC.DIR.".
        return rest.size() == 13 && temporary_suffix(rest.substr(0, 6)) && rest[6] == '.' &&
               temporary_suffix(rest.substr(7));
    }
    return false;
}

}  // namespace

bool is_leftover(const std::string& entry, const std::vector<std::string>& base_names) {
    // The base names come in capitals, so the entry is folded to match them.
    const std::string folded = capitals(entry);
    return std::any_of(base_names.begin(), base_names.end(),
                       [&](const std::string& base) { return leftover_of(folded, base); });
}

void remove_leftovers(const std::string& folder, const std::vector<std::string>& base_names) {
    for (const std::string& entry : entry_names(folder)) {
        if (!is_leftover(entry, base_names)) continue;
        // Removal uses the entry as spelled on the disk, not its folded form.
        remove_synced(folder + "/" + entry);
    }
}

}  // namespace kelu
