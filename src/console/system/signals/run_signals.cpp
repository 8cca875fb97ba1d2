/*
 * Turns signals into flags and a readable pipe. A note function stores its flag first and then
 * writes a byte, so a wait woken by the byte finds the flag set.
 */
#include "console/system/signals/run_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace kelu::run_signals {

namespace {

// A lock inside a handler could deadlock with the code it interrupted.
static_assert(std::atomic<bool>::is_always_lock_free);

std::atomic<bool> break_flag{false};
std::atomic<bool> break_press{false};
std::atomic<bool> hangup_flag{false};
std::atomic<bool> resize_flag{false};
int pipe_fds[2] = {-1, -1};

void wake() {
    if (pipe_fds[1] < 0) return;
    // The interrupted code may be about to read errno, so the write must not change it.
    int saved = errno;
    char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(pipe_fds[1], &byte, 1);
    errno = saved;
}

}  // namespace

void note_break() {
    break_flag = true;
    break_press = true;
    wake();
}

void note_hangup() {
    hangup_flag = true;
    wake();
}

void note_resize() {
    resize_flag = true;
    wake();
}

// Not blocking at either end: a full pipe drops the byte but is readable already, and draining
// stops once it is empty.
bool open_wake_pipe() { return pipe_fds[0] >= 0 || ::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) == 0; }

int wake_fd() { return pipe_fds[0]; }

void drain_wake_pipe() {
    if (pipe_fds[0] < 0) return;
    char bytes[64];
    while (::read(pipe_fds[0], bytes, sizeof bytes) > 0) {
    }
}

bool break_requested() { return break_flag; }
bool hangup_requested() { return hangup_flag; }
bool run_ending() { return break_flag || hangup_flag; }
bool take_break_press() { return break_press.exchange(false); }
bool take_resize() { return resize_flag.exchange(false); }

}  // namespace kelu::run_signals
