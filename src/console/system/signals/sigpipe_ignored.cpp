/*
 * Swaps the SIGPIPE disposition of the whole process, so objects that overlap must end in reverse
 * order.
 */
#include "console/system/signals/sigpipe_ignored.h"

namespace kelu {

SigpipeIgnored::SigpipeIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previous_);
}

SigpipeIgnored::~SigpipeIgnored() { ::sigaction(SIGPIPE, &previous_, nullptr); }

}  // namespace kelu
