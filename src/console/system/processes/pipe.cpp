/*
 * Makes pipes to started programs and writes to them so that a vanished reader shows up as an
 * error return.
 */
#include "console/system/processes/pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "console/system/files/io.h"

namespace kelu {

// The two ends change only when pipe2 succeeds; reset then gives each its owner.
bool make_pipe(UniqueFd& read_end, UniqueFd& write_end) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    read_end.reset(ends[0]);
    write_end.reset(ends[1]);
    return true;
}

bool set_nonblocking(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

ssize_t write_to_pipe(int fd, std::string_view bytes) {
    // The SIGPIPE of this write is held back and taken here, unless one was pending already.
    sigset_t pipe_signal, old_mask, pending;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);
    sigpending(&pending);
    const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
    ssize_t put = write_some(fd, bytes);
    // A SIGPIPE pending from before stays pending for whoever is due it. The zero timeout makes
    // sigtimedwait return at once.
    if (put < 0 && errno == EPIPE && !was_pending) {
        timespec no_wait{};
        sigtimedwait(&pipe_signal, nullptr, &no_wait);
        errno = EPIPE;
    }
    int error = errno;
    // The mask comes back only after the signal was taken; unblocking earlier would deliver it.
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    errno = error;
    return put;
}

}  // namespace kelu
