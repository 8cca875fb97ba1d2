// The documents a search of the current folder takes, its folder held open between its
// searches, and the highest key cost their headers record.
#pragma once

#include <cstdint>
#include <vector>

#include "console/sealing/document_search.h"

namespace kelu {

struct FolderTargets {
    Folder folder;
    std::vector<SearchTarget> targets;  // as FolderDocuments::names
    std::uint64_t lanes = 1, memory = 0;
};

}  // namespace kelu
