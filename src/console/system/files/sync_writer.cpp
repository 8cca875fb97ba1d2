#include "console/system/files/sync_writer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

#include "base/os/fault_hook.h"

namespace kelu {

namespace {

void take_signal(int fd) {
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t ignored = ::read(fd, &count, sizeof count);
}

}  // namespace

int SyncWriter::sync_data(int fd) { return ::fdatasync(fd) == 0 ? 0 : errno; }

SyncWriter::SyncWriter(int fd, std::function<void()> after_sync, Millis end_limit, Sync sync)
    : fd_(::fcntl(fd, F_DUPFD_CLOEXEC, 0)),
      after_sync_(std::move(after_sync)),
      end_limit_(end_limit),
      sync_(std::move(sync)),
      done_signal_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!fd_ || !done_signal_) return;
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

SyncWriter::~SyncWriter() {
    if (!thread_.joinable()) return;
    const bool finished = finish(end_limit_) != ETIMEDOUT;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_.notify_one();
    if (finished) {
        thread_.join();
    } else {
        // A sync that hangs (a lost network disk) may not hold the run's end: the thread
        // keeps its own copy of the descriptor, and the process's end takes both.
        (void)fd_.release();
        (void)done_signal_.release();
        thread_.detach();
    }
}

void SyncWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return stopping_ || asked_ > done_; });
        if (asked_ == done_) break;
        const long target = asked_;
        lock.unlock();
        fault_point(FaultPoint::sync_file);
        const int error = sync_(fd_.get());
        if (error == 0 && after_sync_) after_sync_();
        lock.lock();
        if (error != 0 && error_ == 0) error_ = error;
        done_ = target;
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t ignored = ::write(done_signal_.get(), &one, sizeof one);
    }
}

long SyncWriter::behind() {
    std::lock_guard lock(mutex_);
    return asked_ - done_;
}

int SyncWriter::written() {
    {
        std::lock_guard lock(mutex_);
        ++asked_;
    }
    work_.notify_one();
    while (behind() > most_behind) {
        pollfd fd{done_signal_.get(), POLLIN, 0};
        if (wait_unless_ending(std::span(&fd, 1), std::nullopt) != Waited::ready) break;
        take_signal(done_signal_.get());
    }
    std::lock_guard lock(mutex_);
    return error_;
}

int SyncWriter::finish(Millis limit) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + limit;
    while (behind() > 0) {
        const Millis left = std::chrono::ceil<Millis>(deadline - Clock::now());
        if (left <= Millis(0)) return ETIMEDOUT;
        if (wait_readable(done_signal_.get(), left) == Woken::ready) take_signal(done_signal_.get());
    }
    std::lock_guard lock(mutex_);
    return error_;
}

}  // namespace kelu
