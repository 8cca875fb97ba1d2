// The one wait for descriptors. It also watches the wake pipe of the run's signals, so
// a signal always ends it, and it takes up an interrupted poll itself.
#pragma once

#include <poll.h>

#include <chrono>
#include <functional>
#include <optional>
#include <span>

namespace kelu {

using Millis = std::chrono::milliseconds;

enum class Woken {
    ready,      // a descriptor has its events (see revents)
    timed_out,  // the time passed
    signal,     // a signal came (its flag tells which)
    failed,     // poll itself failed; errno says why
};

// One wait: until a descriptor is ready, a signal comes or the time passes (none: no limit).
Woken wait_ready(std::span<pollfd> fds, std::optional<Millis> timeout);

// The same for one descriptor to become readable.
Woken wait_readable(int fd, std::optional<Millis> timeout);

enum class Waited { ready, timed_out, run_ending, failed };

// Waits through resizes until a descriptor is ready, the time passes, or the run is to
// end (a break or hang-up flag, or what also_ending says).
Waited wait_unless_ending(std::span<pollfd> fds, std::optional<Millis> timeout,
                          const std::function<bool()>& also_ending = {});

}  // namespace kelu
