// The folder a path lies in, by the path's text alone.
#pragma once

#include <string>

namespace kelu {

// The folder a path lies in ("." for a bare file name).
std::string parent_folder(const std::string& path);

}  // namespace kelu
