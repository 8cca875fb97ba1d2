/*
 * Moves the calling process into a new user namespace, with a mount namespace if asked, and counts
 * the journal keys in its persistent keyring. Entering comes first when the count is to cover only
 * the test's own keys.
 */
#include "support/own_keyring.h"

#include <fcntl.h>
#include <keyutils.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kelu::test {

namespace {

bool write_proc(const char* name, const std::string& line) {
    int fd = open(name, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    close(fd);
    return written;
}

bool enter_own_namespaces(int flags, bool as_root) {
    // Read before unshare, since until the maps are written the new namespace shows the overflow
    // id. For uid 1000 the map is "1000 1000 1", or "0 1000 1" as root.
    const std::string uid = std::to_string(geteuid()), gid = std::to_string(getegid());
    // The kernel refuses an unprivileged gid_map until setgroups is denied, so this order matters.
    return unshare(CLONE_NEWUSER | flags) == 0 && write_proc("/proc/self/setgroups", "deny") &&
           write_proc("/proc/self/uid_map", (as_root ? "0" : uid) + " " + uid + " 1") &&
           write_proc("/proc/self/gid_map", (as_root ? "0" : gid) + " " + gid + " 1");
}

}  // namespace

bool enter_own_keyring() { return enter_own_namespaces(0, false); }

bool enter_own_mounts(bool as_root) { return enter_own_namespaces(CLONE_NEWNS, as_root); }

int live_journal_keys() {
    const key_serial_t keyring = keyctl_get_persistent(-1, KEY_SPEC_PROCESS_KEYRING);
    if (keyring < 0) return -1;
    void* listed = nullptr;
    const long size = keyctl_read_alloc(keyring, &listed);
    if (size < 0) return -1;
    int count = 0;
    const auto* serials = static_cast<const key_serial_t*>(listed);
    // The size is in bytes: 12 bytes are three serials.
    for (long k = 0; k < size / static_cast<long>(sizeof(key_serial_t)); ++k) {
        char* description = nullptr;
        if (keyctl_describe_alloc(serials[k], &description) < 0) continue;  // invalidated
        // The kernel's text is "type;uid;gid;perm;description", so the semicolon anchors the match
        // to the description's start.
        count += std::string(description).find(";kelu-journal:") != std::string::npos;
        std::free(description);
    }
    std::free(listed);
    return count;
}

}  // namespace kelu::test
