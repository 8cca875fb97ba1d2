/*
 * Offers two ways to get EPIPE without dying: an object that changes the disposition for the whole
 * process, and a single write that changes only the calling thread's mask.
 */
#include "console/system/sigpipe_ignored.h"

#include <pthread.h>

#include <cerrno>

#include "console/system/io.h"

namespace kelu {

SigpipeIgnored::SigpipeIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previous_);
}

SigpipeIgnored::~SigpipeIgnored() { ::sigaction(SIGPIPE, &previous_, nullptr); }

ssize_t write_some_unsignalled(int fd, std::string_view bytes) {
    sigset_t pipe_signal, old_mask, pending;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);
    ::sigpending(&pending);
    // Looked at before the write, because afterwards an older SIGPIPE could not be told from this
    // one.
    bool was_pending = sigismember(&pending, SIGPIPE);
    ssize_t written = write_some(fd, bytes);
    // Kept at once, since the signal calls below may overwrite the errno that the caller reads.
    int error = errno;
    if (written < 0 && error == EPIPE && !was_pending) {
        timespec no_wait{};
        ::sigtimedwait(&pipe_signal, nullptr, &no_wait);
    }
    ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    errno = error;
    return written;
}

}  // namespace kelu
