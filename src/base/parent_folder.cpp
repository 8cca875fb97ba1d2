/*
 * Cuts the path at its last slash: "/a/b" gives "/a" and "/a" gives "/".
 */
#include "base/parent_folder.h"

namespace kelu {

std::string parent_folder(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace kelu
