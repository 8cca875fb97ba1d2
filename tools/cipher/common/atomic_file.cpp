#include "common/atomic_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "base/fault_hook.h"
#include "base/folders.h"
#include "console/system/io.h"
#include "console/system/unique_fd.h"

namespace kelu::cipher {

namespace {

// A named temporary file, for the signal handler to remove.
int temporary_folder = -1;
char temporary[NAME_MAX + 1];
volatile sig_atomic_t temporary_exists = 0;
constexpr int watched_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void remove_temporary_and_die(int signal_number) {
    if (temporary_exists) unlinkat(temporary_folder, temporary, 0);
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

sigset_t watched_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : watched_signals) sigaddset(&set, s);
    return set;
}

void watch_signals() {
    struct sigaction action{};
    action.sa_handler = remove_temporary_and_die;
    action.sa_mask = watched_set();
    for (int s : watched_signals) sigaction(s, &action, nullptr);
}

// Holds the watched signals back while a named temporary file comes or goes, so that the
// handler always knows whether it is there.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t set = watched_set();
        sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

private:
    sigset_t old_;
};

// Gives `temporary` a fresh ".<name>.XXXXXX" and calls make with it until the name is
// not taken; false with errno set otherwise.
template <class Make>
bool with_fresh_temporary_name(const std::string& name, Make make) {
    std::string pattern = "." + name + ".XXXXXX";
    if (pattern.size() >= sizeof temporary) {
        errno = ENAMETOOLONG;
        return false;
    }
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = pattern.size() - 6; i < pattern.size(); ++i)
            pattern[i] = letters[randombytes_uniform(sizeof letters - 1)];
        std::memcpy(temporary, pattern.c_str(), pattern.size() + 1);
        if (make()) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

// Links the unnamed file under a name in the folder.
bool link_unnamed(int fd, int folder, const char* name) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, self, folder, name, AT_SYMLINK_FOLLOW) == 0) return true;
    // Without /proc, the same link needs the privilege to link by descriptor.
    return errno == ENOENT && linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0;
}

// The unnamed file gets the target's name: at once where the name is free, else through
// a temporary name renamed over the old file, so that the name never goes missing.
bool name_unnamed(int fd, int folder, const std::string& name) {
    if (link_unnamed(fd, folder, name.c_str())) return true;
    if (errno != EEXIST) return false;
    SignalsHeld held;
    temporary_folder = folder;
    if (!with_fresh_temporary_name(name, [&] { return link_unnamed(fd, folder, temporary); })) return false;
    temporary_exists = 1;
    bool renamed = renameat(folder, temporary, folder, name.c_str()) == 0;
    int error = renamed ? 0 : errno;
    if (!renamed) unlinkat(folder, temporary, 0);
    temporary_exists = 0;
    errno = error;
    return renamed;
}

bool folder_synced(int folder) {
    fault_point(FaultPoint::sync_folder);
    return fsync(folder) == 0;
}

}  // namespace

AtomicOutput::~AtomicOutput() {
    if (unnamed_ || !temporary_exists) return;
    SignalsHeld held;
    unlinkat(folder_.get(), temporary, 0);
    temporary_exists = 0;
}

bool AtomicOutput::open(const char* path) {
    std::string target(path);
    name_ = target.substr(target.find_last_of('/') + 1);
    if (name_.empty()) {
        errno = EISDIR;
        return false;
    }
    folder_.reset(::open(parent_folder(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder_) return false;
    watch_signals();

    fault_point(FaultPoint::open);
    fd_.reset(openat(folder_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    unnamed_ = static_cast<bool>(fd_);
    if (!unnamed_) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
        SignalsHeld held;
        temporary_folder = folder_.get();
        bool made = with_fresh_temporary_name(name_, [&] {
            fd_.reset(openat(folder_.get(), temporary, O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600));
            return static_cast<bool>(fd_);
        });
        if (!made) return false;
        temporary_exists = 1;
    }
    return fchmod(fd_.get(), 0600) == 0;
}

void AtomicOutput::write(ByteView bytes) {
    // A point where a test can kill the command mid-output, once a MiB.
    if (written_ >= next_fault_point_) {
        fault_point(FaultPoint::write);
        next_fault_point_ += 1 << 20;
    }
    if (!write_all(fd_.get(), {reinterpret_cast<const char*>(bytes.data()), bytes.size()}))
        throw StreamFailed{StreamFailed::Side::writing, errno};
    written_ += bytes.size();
}

void AtomicOutput::restart() {
    if (ftruncate(fd_.get(), 0) != 0 || lseek(fd_.get(), 0, SEEK_SET) != 0)
        throw StreamFailed{StreamFailed::Side::writing, errno};
    written_ = 0;
    next_fault_point_ = 0;
}

Written AtomicOutput::commit() {
    bool done = fsync(fd_.get()) == 0;
    int error = done ? 0 : errno;
    {
        SignalsHeld held;
        if (done) fault_point(FaultPoint::rename);
        if (done && unnamed_) {
            done = name_unnamed(fd_.get(), folder_.get(), name_);
            if (!done) error = errno;
        } else if (done) {
            done = renameat(folder_.get(), temporary, folder_.get(), name_.c_str()) == 0;
            if (!done) error = errno;
        }
        if (!unnamed_ && !done) unlinkat(folder_.get(), temporary, 0);
        temporary_exists = 0;
    }
    if (!done) {
        errno = error;
        return Written::not_written;
    }
    // From here the output is the file under its name: whatever fails, it stays.
    return folder_synced(folder_.get()) ? Written::whole : Written::folder_unsynced;
}

}  // namespace kelu::cipher
