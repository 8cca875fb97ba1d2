/*
 * Reads process states and parents from /proc/PID/stat. Both functions look for the last closing
 * parenthesis first, because the program name before it may itself hold spaces and parentheses.
 */
#include "support/processes/process_state.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

namespace kelu::test {

namespace {

// The line of /proc/PID/stat; nothing once the process is gone. A process that ends while
// it is read fails the read (ESRCH), which the stream library throws.
std::optional<std::string> stat_line(const std::string& pid) {
    try {
        std::ifstream in("/proc/" + pid + "/stat");
        std::string line;
        if (!std::getline(in, line)) return std::nullopt;
        return line;
    } catch (const std::ios_base::failure&) {
        return std::nullopt;
    }
}

}  // namespace

bool process_ended(pid_t pid) {
    const std::optional<std::string> line = stat_line(std::to_string(pid));
    // No line to read counts as ended.
    if (!line) return true;
    const std::size_t close = line->rfind(')');
    // In "7 (a b) Z 1" the parenthesis is at index 6 and the state at index 8; Z is a zombie.
    return close != std::string::npos && line->size() > close + 2 && (*line)[close + 2] == 'Z';
}

std::vector<pid_t> children_of(pid_t parent) {
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename();
        // Only the all-digit names in /proc are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::optional<std::string> line = stat_line(name);
        // A process may end between the listing and this read; it is then left out.
        if (!line) continue;
        const std::size_t close = line->rfind(')');
        if (close == std::string::npos) continue;
        // After the name come the state and then the parent's id.
        std::istringstream fields(line->substr(close + 2));
        std::string state;
        pid_t ppid = 0;
        fields >> state >> ppid;
        if (ppid == parent) children.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return children;
}

}  // namespace kelu::test
