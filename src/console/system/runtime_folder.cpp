/*
 * Tries the given folder first and then one under /tmp named by the effective user id, holding
 * both to the same test of type, owner and mode.
 */
#include "console/system/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kelu {

namespace {

bool private_folder(const std::string& path) {
    struct stat info;
    // lstat does not follow a link, so a link fails the directory test.
    if (::lstat(path.c_str(), &info) != 0) return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        errno = EACCES;
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> private_runtime_folder(const std::string& xdg_runtime_dir) {
    if (!xdg_runtime_dir.empty() && xdg_runtime_dir.front() == '/' && private_folder(xdg_runtime_dir))
        return xdg_runtime_dir;
    std::string own = "/tmp/kelu-" + std::to_string(::geteuid());
    // An existing folder passes here; the check below decides.
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    if (!private_folder(own)) return std::nullopt;
    return own;
}

}  // namespace kelu
