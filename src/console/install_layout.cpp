/*
 * Derives the program's folders from the target of /proc/self/exe, with "." standing in when the
 * link can't be read.
 */
#include "console/install_layout.h"

#include <unistd.h>

#include <climits>

namespace kelu {

std::string program_dir() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    // readlink writes no terminating zero, so its length bounds the text.
    std::string exe(path, static_cast<std::size_t>(length));
    std::size_t slash = exe.rfind('/');
    // For "/kelu" the slash is kept, giving "/" rather than an empty path.
    return slash == std::string::npos ? "." : exe.substr(0, slash == 0 ? 1 : slash);
}

std::string libexec_dir() { return program_dir() + "/../libexec/kelu"; }

std::string share_dir() { return program_dir() + "/../share/kelu"; }

}  // namespace kelu
