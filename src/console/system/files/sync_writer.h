// Syncs a file's data on a thread of its own, in the order the writes came, so that a
// write on the typing path never waits for the disk. The writer may fall at most
// most_behind syncs behind; past that, the one who writes waits. The thread blocks every
// signal: the run's handlers keep acting on the main thread alone, and the main thread
// learns of a failed sync at its next call.
#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "console/system/files/unique_fd.h"
#include "console/system/processes/child_process.h"
#include "console/system/waiting/readiness.h"

namespace kelu {

class SyncWriter {
public:
    static constexpr long most_behind = 4;

    // The sync of a descriptor's data: 0, or the errno of its failure.
    using Sync = std::function<int(int fd)>;
    static int sync_data(int fd);

    // Syncs a copy of the descriptor, which the thread closes at its end; after_sync, when
    // given, runs on the thread after each sync that did not fail, and never once the
    // writer is gone. A test gives a sync that hangs and a short end_limit.
    explicit SyncWriter(int fd, std::function<void()> after_sync = {}, Millis end_limit = finish_limit, Sync sync = sync_data);
    // Waits for the syncs asked for, at most the end limit, then ends the thread; past the
    // limit, leaves it to its sync, with descriptors of its own.
    ~SyncWriter();
    SyncWriter(const SyncWriter&) = delete;
    SyncWriter& operator=(const SyncWriter&) = delete;

    // False where the thread could not be started: the caller then syncs itself.
    explicit operator bool() const { return thread_.joinable(); }

    // What was written so far is to be synced. Waits while the writer is too far behind,
    // unless the run is to end. The errno of a sync that failed since, or 0.
    int written();
    // Waits until every sync asked for is done, at most the limit; a break or hang-up
    // does not cut it short. The errno of a failed sync, or 0; ETIMEDOUT when the time
    // ran out.
    int finish(Millis limit);

private:
    // What the thread works on, shared by the writer and the thread: a thread left in a
    // sync that hangs goes on with it, and the last of the two to end frees it.
    struct State;
    static void run(State& state);
    long behind();

    std::shared_ptr<State> state_;
    Millis end_limit_;
    std::thread thread_;
};

}  // namespace kelu
