/*
 * Keeps one file name in static storage, where a signal handler can reach it without allocating.
 * The caller holds the signals, creates or removes the file, updates the record here, and then
 * lets the signals go.
 */
#include "console/system/signals/temporary_on_signal.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelu {

namespace {

int temporary_folder = -1;
char temporary[NAME_MAX + 1];
volatile sig_atomic_t temporary_exists = 0;
constexpr int watched_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The signal is blocked while its handler runs, so the raised one takes its default effect when
// the handler returns.
void remove_temporary_and_die(int signal_number) {
    if (temporary_exists) ::unlinkat(temporary_folder, temporary, 0);
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

sigset_t watched_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : watched_signals) sigaddset(&set, s);
    return set;
}

}  // namespace

SignalsHeld::SignalsHeld() {
    sigset_t set = watched_set();
    ::sigprocmask(SIG_BLOCK, &set, &old_);
}

SignalsHeld::~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

void remove_temporary_on_signals() {
    struct sigaction action{};
    action.sa_handler = remove_temporary_and_die;
    // The other watched signals wait too, so one removal is not interrupted by another.
    action.sa_mask = watched_set();
    for (int s : watched_signals) ::sigaction(s, &action, nullptr);
}

bool set_temporary(int folder, const std::string& name) {
    // The array also needs the terminating null: with a NAME_MAX of 255, 255 bytes fit and 256 are
    // refused.
    if (name.size() >= sizeof temporary) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(temporary, name.c_str(), name.size() + 1);
    temporary_folder = folder;
    temporary_exists = 1;
    return true;
}

void forget_temporary() { temporary_exists = 0; }

}  // namespace kelu
