/*
 * Waits on descriptors with poll, adding the signal pipe to each wait. wait_ready makes one wait
 * and reports a signal as its own outcome. wait_unless_ending repeats it, checking the ending
 * flags before each round, so a resize only starts another round. Both turn the time limit into a
 * fixed deadline, so interruptions do not lengthen it.
 */
#include "console/system/waiting/readiness.h"

#include <cerrno>
#include <climits>
#include <vector>

#include "console/system/signals/run_signals.h"

namespace kelu {

namespace {

using Clock = std::chrono::steady_clock;

int poll_timeout(std::optional<Clock::time_point> deadline) {
    if (!deadline) return -1;
    // Rounded up: with 0.4 ms left, poll gets 1 and not 0, which would make it spin until the
    // deadline.
    auto left = std::chrono::ceil<Millis>(*deadline - Clock::now()).count();
    if (left <= 0) return 0;
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

}  // namespace

Woken wait_ready(std::span<pollfd> fds, std::optional<Millis> timeout) {
    std::optional<Clock::time_point> deadline;
    if (timeout) deadline = Clock::now() + *timeout;
    std::vector<pollfd> all(fds.begin(), fds.end());
    // Before the pipe is made its descriptor is -1, which poll skips.
    all.push_back({run_signals::wake_fd(), POLLIN, 0});
    for (;;) {
        for (pollfd& fd : all) fd.revents = 0;
        int count = ::poll(all.data(), all.size(), poll_timeout(deadline));
        if (count < 0) {
            // The handler's byte is in the pipe, or the signal was none of the run's.
            if (errno == EINTR) continue;
            return Woken::failed;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) fds[i].revents = all[i].revents;
        // A signal wins over ready descriptors, though their revents have already been copied out
        // for the caller.
        if (all.back().revents != 0) {
            run_signals::drain_wake_pipe();
            return Woken::signal;
        }
        return count == 0 ? Woken::timed_out : Woken::ready;
    }
}

Woken wait_readable(int fd, std::optional<Millis> timeout) {
    pollfd watched{fd, POLLIN, 0};
    return wait_ready(std::span(&watched, 1), timeout);
}

Waited wait_unless_ending(std::span<pollfd> fds, std::optional<Millis> timeout,
                          const std::function<bool()>& also_ending) {
    std::optional<Clock::time_point> deadline;
    if (timeout) deadline = Clock::now() + *timeout;
    for (;;) {
        if (run_signals::run_ending() || (also_ending && also_ending())) return Waited::run_ending;
        std::optional<Millis> left;
        // With a limit of 500 ms and a resize after 200, the next round gets 300.
        if (deadline) left = std::max(Millis(0), std::chrono::ceil<Millis>(*deadline - Clock::now()));
        switch (wait_ready(fds, left)) {
            case Woken::ready: return Waited::ready;
            case Woken::timed_out: return Waited::timed_out;
            case Woken::failed: return Waited::failed;
            case Woken::signal: break;
        }
    }
}

}  // namespace kelu
