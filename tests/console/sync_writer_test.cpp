// The sync writer's thread against a sync that hangs past the writer's end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <memory>

#include "console/system/files/sync_writer.h"
#include "console/system/processes/pipe.h"
#include "support/files/temp_folder.h"

namespace kelu {
namespace {

// What the stand-in sync saw, shared with the thread that may outlive the writer.
struct Seen {
    UniqueFd release;  // each sync reads a byte from it before it returns
    UniqueFd entered;  // each sync writes a byte into it as it begins
    std::atomic<bool> writer_gone{false};
    std::atomic<bool> called_after_the_end{false};
    std::atomic<bool> descriptor_closed{false};
};

TEST(SyncWriter, ASyncThatReturnsAfterTheWritersEndNeitherCallsBackNorLosesItsDescriptor) {
    test::TempFolder folder(test::TempFolder::aside);
    folder.write("journal", "bytes");
    const UniqueFd file(::open(folder.path("journal").c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(file);
    UniqueFd release_write, entered_read;
    auto seen = std::make_shared<Seen>();
    ASSERT_TRUE(make_pipe(seen->release, release_write));
    ASSERT_TRUE(make_pipe(entered_read, seen->entered));
    char byte = 0;
    {
        SyncWriter writer(
            file.get(), [seen] { seen->called_after_the_end = seen->writer_gone.load(); }, Millis(1), [seen](int fd) {
                if (::fcntl(fd, F_GETFD) == -1) seen->descriptor_closed = true;
                [[maybe_unused]] ssize_t wrote = ::write(seen->entered.get(), "s", 1);
                char got = 0;
                [[maybe_unused]] ssize_t read = ::read(seen->release.get(), &got, 1);
                return 0;
            });
        ASSERT_TRUE(writer);
        EXPECT_EQ(writer.written(), 0);
        ASSERT_EQ(::read(entered_read.get(), &byte, 1), 1);
        // Asked while the first hangs: the thread syncs once more after it.
        EXPECT_EQ(writer.written(), 0);
    }
    seen->writer_gone = true;
    ASSERT_EQ(write_to_pipe(release_write.get(), "rr"), 2);
    // The second sync has begun: the first one's return is past.
    ASSERT_EQ(::read(entered_read.get(), &byte, 1), 1);
    EXPECT_FALSE(seen->called_after_the_end);
    EXPECT_FALSE(seen->descriptor_closed);
    // The thread's end lets go of the last copy of the pipe's write end.
    seen.reset();
    EXPECT_EQ(::read(entered_read.get(), &byte, 1), 0);
}

}  // namespace
}  // namespace kelu
