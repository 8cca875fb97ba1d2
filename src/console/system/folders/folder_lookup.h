// Looking up a name in a folder whatever the case of its letters.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelu {

// The entries of the folder ("" is the current one) whose folded name is the folded
// name wanted, in byte order; nothing when the folder cannot be read.
std::vector<std::string> folded_matches(const std::string& folder, std::string_view name,
                                        const std::function<std::string(std::string_view)>& fold);

}  // namespace kelu
