/*
 * Builds the companion folders from the running executable's path; when that path is unknown, the
 * result stays empty instead of becoming one that starts at the root.
 */
#include "console/disk/install_layout.h"

#include "console/system/folders/paths.h"

#ifndef KELU_LIBEXEC_FROM_BIN
#error "the build sets KELU_LIBEXEC_FROM_BIN and KELU_SHARE_FROM_BIN"
#endif

namespace kelu {

std::string program_dir() {
    std::optional<std::string> own = own_program_path();
    if (!own) return {};
    const std::string& exe = *own;
    std::size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return {};
    // A slash at index 0 is kept: "/kelu" gives "/", "/opt/bin/kelu" gives "/opt/bin".
    return exe.substr(0, slash == 0 ? 1 : slash);
}

namespace {

std::string beside_program(const char* relative) {
    std::string dir = program_dir();
    return dir.empty() ? std::string() : dir + "/" + relative;
}

}  // namespace

std::string libexec_dir() { return beside_program(KELU_LIBEXEC_FROM_BIN); }

std::string share_dir() { return beside_program(KELU_SHARE_FROM_BIN); }

}  // namespace kelu
