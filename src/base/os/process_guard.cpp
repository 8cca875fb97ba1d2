/*
 * Lowers the core limit to zero, clears the dumpable flag, and lets two signals of failed writes
 * be ignored.
 */
#include "base/os/process_guard.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace kelu {

void guard_process() {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

void writes_fail_instead_of_signals() {
    signal(SIGXFSZ, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
}

}  // namespace kelu
