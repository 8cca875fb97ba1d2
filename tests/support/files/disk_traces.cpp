/*
 * Takes snapshots of files to show whether they were touched, and searches the usual writable
 * places for a piece of text. A test would put unique_marker in its text and hand the same marker
 * to files_holding, so that a hit comes from its own run.
 */
#include "support/files/disk_traces.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>

#include "support/files/file_bytes.h"

namespace kelu::test {

namespace fs = std::filesystem;

FileState file_state(const std::string& path) {
    struct stat info {};
    // A file that cannot be examined gives the default state, so two snapshots of an absent file
    // are equal.
    if (stat(path.c_str(), &info) != 0) return {};
    return {read_bytes(path), info.st_ino, info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
}

std::string unique_marker() {
    std::random_device random;
    // The X keeps the two numbers apart: 12 and 34 cannot read the same as 123 and 4.
    return "MARCA" + std::to_string(getpid()) + "X" + std::to_string(random());
}

std::vector<std::string> files_holding(const std::string& text, const std::vector<std::string>& except,
                                       std::optional<fs::file_time_type> since) {
    // The run's own TMPDIR and HOME, and the real ones, whatever a test set.
    std::set<std::string> roots{fs::current_path().string(), "/tmp", "/var/tmp", "/dev/shm"};
    if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && *tmpdir) roots.insert(tmpdir);
    if (const char* home = std::getenv("HOME"); home && *home) roots.insert(home);
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir && *user->pw_dir) roots.insert(user->pw_dir);
    std::set<std::string> found;
    for (const std::string& root : roots) {
        std::error_code error;
        fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
        for (; !error && it != end; it.increment(error)) {
            std::error_code kind_error;
            // Skipping all but regular files avoids blocking on a named pipe. Files over 16 MiB
            // are not searched, and one whose size cannot be had counts as over the limit.
            if (!it->is_regular_file(kind_error) || it->file_size(kind_error) > (16u << 20)) continue;
            const std::string path = it->path().string();
            // Paths are compared as text, so an exception must be spelled as the walk spells it.
            if (std::find(except.begin(), except.end(), path) != except.end()) continue;
            if (since && it->last_write_time(kind_error) < *since) continue;
            if (read_bytes(path).find(text) != std::string::npos) found.insert(path);
        }
    }
    return {found.begin(), found.end()};
}

}  // namespace kelu::test
