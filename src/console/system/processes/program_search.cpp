/*
 * Builds one candidate path for each entry of a colon-separated list, in order, and returns the
 * first that the given test accepts.
 */
#include "console/system/processes/program_search.h"

#include "console/system/folders/paths.h"

namespace kelu {

// Only an unset setting gets the default; one set to an empty string stays empty.
std::string search_path(const std::optional<std::string>& path_setting) {
    return path_setting.value_or(default_search_path);
}

bool executable_file(const std::string& path) {
    return look_at(path, true).regular && may_execute(path);
}

std::optional<std::string> find_on_path(const std::string& name, const std::string& folders,
                                        const std::function<bool(const std::string&)>& accept) {
    std::size_t start = 0;
    for (;;) {
        std::size_t end = folders.find(':', start);
        // With "/usr/bin::/bin" and the name ls, the candidates are /usr/bin/ls, ./ls and /bin/ls.
        std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (accept(candidate)) return candidate;
        if (end == std::string::npos) return std::nullopt;
        start = end + 1;
    }
}

}  // namespace kelu
