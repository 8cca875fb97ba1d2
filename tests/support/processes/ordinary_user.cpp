/*
 * Hands a folder to a fixed unprivileged id and drops root to that id.
 */
#include "support/processes/ordinary_user.h"

#include <grp.h>
#include <unistd.h>

#include <filesystem>

namespace kelu::test {

namespace {
constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;
}  // namespace

void give_to_ordinary_user(const std::string& folder) {
    lchown(folder.c_str(), nobody, nogroup);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        lchown(entry.path().c_str(), nobody, nogroup);
}

void become_ordinary_user() {
    // The user id goes last: once it is dropped, the groups can no longer be changed.
    if (setgroups(0, nullptr) != 0 || setgid(nogroup) != 0 || setuid(nobody) != 0) _exit(126);
}

}  // namespace kelu::test
