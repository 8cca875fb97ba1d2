/*
 * Lowers both core limits to zero, then clears the process's dumpable flag.
 */
#include "base/process_guard.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace kelu {

void guard_process() {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace kelu
