// SIGPIPE ignored while one lives: a write to a pipe nobody reads then fails with EPIPE
// instead of ending the program. The disposition before comes back at its end.
#pragma once

#include <signal.h>

#include <string_view>

namespace kelu {

class SigpipeIgnored {
public:
    SigpipeIgnored();
    ~SigpipeIgnored();
    SigpipeIgnored(const SigpipeIgnored&) = delete;
    SigpipeIgnored& operator=(const SigpipeIgnored&) = delete;

private:
    struct sigaction previous_ {};
};

// One write_some (io.h) with SIGPIPE held back: to a pipe nobody reads it fails with
// EPIPE, and the signal it raised is taken, so that it never ends this program.
ssize_t write_some_unsignalled(int fd, std::string_view bytes);

}  // namespace kelu
