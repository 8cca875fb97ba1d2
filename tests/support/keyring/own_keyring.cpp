#include "support/keyring/own_keyring.h"

#include <fcntl.h>
#include <keyutils.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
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
    const std::string uid = std::to_string(geteuid()), gid = std::to_string(getegid());
    return unshare(CLONE_NEWUSER | flags) == 0 && write_proc("/proc/self/setgroups", "deny") &&
           write_proc("/proc/self/uid_map", (as_root ? "0" : uid) + " " + uid + " 1") &&
           write_proc("/proc/self/gid_map", (as_root ? "0" : gid) + " " + gid + " 1");
}

}  // namespace

bool enter_own_keyring(bool every_user) {
    if (!every_user) return enter_own_namespaces(0, false);
    // A map of more than one's own id is written from the namespace above, by a helper
    // that waits until this process is in the new one.
    const std::string process = "/proc/" + std::to_string(getpid());
    int go[2];
    if (pipe(go) != 0) return false;
    const pid_t helper = fork();
    if (helper < 0) return false;
    if (helper == 0) {
        close(go[1]);
        char entered = 0;
        const bool mapped = read(go[0], &entered, 1) == 1 && write_proc((process + "/uid_map").c_str(), "0 0 4294967295") &&
                            write_proc((process + "/gid_map").c_str(), "0 0 4294967295");
        _exit(mapped ? 0 : 1);
    }
    close(go[0]);
    const bool entered = unshare(CLONE_NEWUSER) == 0 && write(go[1], "y", 1) == 1;
    close(go[1]);
    int status = 0;
    return waitpid(helper, &status, 0) == helper && entered && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool drop_namespace_powers() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    return syscall(SYS_capset, &header, none) == 0;
}

bool enter_own_mounts(bool as_root) {
    // Root, in the run's user namespace already, needs only the mounts; none of them
    // reaches the mounts outside.
    if (geteuid() == 0) return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return enter_own_namespaces(CLONE_NEWNS, as_root);
}

namespace {

// Calls act on each live journal key of the user's persistent keyring; how many there
// were, or -1 without the keyring.
template <class Act>
int each_journal_key(Act act) {
    const key_serial_t keyring = keyctl_get_persistent(-1, KEY_SPEC_PROCESS_KEYRING);
    if (keyring < 0) return -1;
    void* listed = nullptr;
    const long size = keyctl_read_alloc(keyring, &listed);
    if (size < 0) return -1;
    int count = 0;
    const auto* serials = static_cast<const key_serial_t*>(listed);
    for (long k = 0; k < size / static_cast<long>(sizeof(key_serial_t)); ++k) {
        char* description = nullptr;
        if (keyctl_describe_alloc(serials[k], &description) < 0) continue;  // invalidated
        if (std::string(description).find(";kelu-journal:") != std::string::npos) {
            ++count;
            act(serials[k]);
        }
        std::free(description);
    }
    std::free(listed);
    return count;
}

}  // namespace

int live_journal_keys() {
    return each_journal_key([](key_serial_t) {});
}

void forget_every_journal_key() {
    each_journal_key([](key_serial_t key) { keyctl_invalidate(key); });
}


}  // namespace kelu::test
