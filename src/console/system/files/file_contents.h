// Looking at whole files by path: their first bytes, whether two hold the same bytes,
// the names in a folder. Only regular files are read, never through a link.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kelu {

// Up to count bytes from the start; nothing when the file cannot be read.
std::optional<std::string> read_start(const std::string& path, std::size_t count);

// True when both files can be read and hold exactly the same bytes.
bool same_contents(const std::string& first, const std::string& second);

// The entry names of a folder ("." and ".." left out); empty when it cannot be read.
std::vector<std::string> entry_names(const std::string& folder);

}  // namespace kelu
