// SIGPIPE ignored while one lives: a write to a pipe nobody reads then fails with EPIPE
// instead of ending the program. The disposition before comes back at its end.
#pragma once

#include <signal.h>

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

}  // namespace kelu
