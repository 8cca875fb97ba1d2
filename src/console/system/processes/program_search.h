// Finding a program on PATH, with one default for a run without PATH.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kelu {

inline constexpr const char* default_search_path = "/usr/local/bin:/usr/bin:/bin";

// The folders a PATH setting names: the default when it is unset.
std::string search_path(const std::optional<std::string>& path_setting);

// A regular file that this program may execute.
bool executable_file(const std::string& path);

// The first folder of the list (colon-separated; an empty entry is ".") that holds the
// name as a file that accept takes (by default: an executable file).
std::optional<std::string> find_on_path(const std::string& name, const std::string& folders,
                                        const std::function<bool(const std::string&)>& accept = executable_file);

}  // namespace kelu
