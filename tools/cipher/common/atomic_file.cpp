#include "common/atomic_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "console/fault_hook.h"
#include "console/folders.h"
#include "console/system/io.h"

namespace kelu::cipher {

namespace {

// The temporary file, for the signal handler to remove.
char temporary[PATH_MAX];
volatile sig_atomic_t temporary_exists = 0;
constexpr int watched_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void remove_temporary_and_die(int signal_number) {
    if (temporary_exists) unlink(temporary);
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

// Holds the watched signals back while the temporary file comes or goes, so that the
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


}  // namespace

bool write_atomically(const char* path, ByteView bytes) {
    std::string target(path);
    std::size_t slash = target.rfind('/');
    std::string folder = parent_folder(target);
    std::string prefix = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string pattern = prefix + "." + target.substr(prefix.size()) + ".XXXXXX";
    if (pattern.size() >= sizeof temporary) {
        errno = ENAMETOOLONG;
        return false;
    }
    watch_signals();

    int fd;
    {
        SignalsHeld held;
        std::memcpy(temporary, pattern.c_str(), pattern.size() + 1);
        fault_point(FaultPoint::open);
        fd = mkostemp(temporary, O_CLOEXEC);
        if (fd < 0) return false;
        temporary_exists = 1;
    }
    fault_point(FaultPoint::write);
    bool done = fchmod(fd, 0600) == 0 && write_all(fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) && fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && done) {
        done = false;
        error = errno;
    }
    {
        SignalsHeld held;
        if (done) fault_point(FaultPoint::rename);
        if (done && rename(temporary, path) != 0) {
            done = false;
            error = errno;
        }
        if (!done) unlink(temporary);
        temporary_exists = 0;
    }
    if (!done) {
        errno = error;
        return false;
    }
    if (!sync_folder(folder)) {
        error = errno;
        unlink(path);
        errno = error;
        return false;
    }
    return true;
}

}  // namespace kelu::cipher
