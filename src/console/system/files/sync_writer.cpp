#include "console/system/files/sync_writer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "base/os/fault_hook.h"

namespace kelu {

struct SyncWriter::State {
    UniqueFd fd;
    UniqueFd done_signal;  // an eventfd, readable after each sync
    Sync sync;
    std::mutex mutex;
    std::condition_variable work;
    long asked = 0;
    long done = 0;
    int error = 0;
    bool stopping = false;
    // Held while after_sync runs and while the writer's end drops it: once the writer is
    // gone, what it called back (its owner's) is never reached again.
    std::mutex callback_mutex;
    std::function<void()> after_sync;
};

namespace {

void take_signal(int fd) {
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t ignored = ::read(fd, &count, sizeof count);
}

}  // namespace

int SyncWriter::sync_data(int fd) { return ::fdatasync(fd) == 0 ? 0 : errno; }

SyncWriter::SyncWriter(int fd, std::function<void()> after_sync, Millis end_limit, Sync sync)
    : state_(std::make_shared<State>()), end_limit_(end_limit) {
    state_->fd = UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    state_->done_signal = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    state_->sync = std::move(sync);
    state_->after_sync = std::move(after_sync);
    if (!state_->fd || !state_->done_signal) return;
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    try {
        thread_ = std::thread([state = state_] { run(*state); });
    } catch (const std::system_error&) {
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

SyncWriter::~SyncWriter() {
    if (!thread_.joinable()) return;
    const bool finished = finish(end_limit_) != ETIMEDOUT;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->work.notify_one();
    if (finished) {
        thread_.join();
        return;
    }
    // A sync that hangs (a lost network disk) may not hold the run's end: the thread goes
    // on alone with the state, its copy of the descriptor included, and frees it at its
    // end. The callback goes now, once a call of it under way has returned (a short one).
    {
        std::lock_guard lock(state_->callback_mutex);
        state_->after_sync = nullptr;
    }
    thread_.detach();
}

void SyncWriter::run(State& state) {
    std::unique_lock lock(state.mutex);
    for (;;) {
        state.work.wait(lock, [&state] { return state.stopping || state.asked > state.done; });
        if (state.asked == state.done) break;
        const long target = state.asked;
        lock.unlock();
        fault_point(FaultPoint::sync_file);
        const int error = state.sync(state.fd.get());
        if (error == 0) {
            std::lock_guard callback_lock(state.callback_mutex);
            if (state.after_sync) state.after_sync();
        }
        lock.lock();
        if (error != 0 && state.error == 0) state.error = error;
        state.done = target;
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t ignored = ::write(state.done_signal.get(), &one, sizeof one);
    }
}

long SyncWriter::behind() {
    std::lock_guard lock(state_->mutex);
    return state_->asked - state_->done;
}

int SyncWriter::written() {
    {
        std::lock_guard lock(state_->mutex);
        ++state_->asked;
    }
    state_->work.notify_one();
    const int done_signal = state_->done_signal.get();
    while (behind() > most_behind) {
        pollfd fd{done_signal, POLLIN, 0};
        if (wait_unless_ending(std::span(&fd, 1), std::nullopt) != Waited::ready) break;
        take_signal(done_signal);
    }
    std::lock_guard lock(state_->mutex);
    return state_->error;
}

int SyncWriter::finish(Millis limit) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + limit;
    const int done_signal = state_->done_signal.get();
    while (behind() > 0) {
        const Millis left = std::chrono::ceil<Millis>(deadline - Clock::now());
        if (left <= Millis(0)) return ETIMEDOUT;
        if (wait_readable(done_signal, left) == Woken::ready) take_signal(done_signal);
    }
    std::lock_guard lock(state_->mutex);
    return state_->error;
}

}  // namespace kelu
