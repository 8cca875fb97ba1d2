// The system layer's own promises, on the real system: new names never go through a
// link, a wait takes up a signal that is not the run's and waits on, the run's ending
// flags end every wait, and a command is stopped with all its process group.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "console/run/pty_process.h"
#include "console/system/files/file_lock.h"
#include "console/system/folders/folder.h"
#include "console/system/processes/child_process.h"
#include "console/system/processes/pipe.h"
#include "console/system/signals/run_signals.h"
#include "console/system/waiting/readiness.h"
#include "support/files/temp_folder.h"
#include "support/processes/process_state.h"
#include "support/screen/test_settings.h"

namespace kelu {
namespace {

// A link to a file outside, under the name; the file keeps "outside".
void plant_link(test::TempFolder& folder, const std::string& name) {
    folder.write("target", "outside");
    ASSERT_EQ(symlink(folder.path("target").c_str(), folder.path(name).c_str()), 0);
}

TEST(SystemLayer, NewFilesNeverGoThroughALinkOrOverAName) {
    test::TempFolder folder;
    plant_link(folder, "link");
    folder.write("taken", "kept");
    Folder here;
    ASSERT_TRUE(here.open(folder.path()));
    EXPECT_FALSE(here.new_file("link"));
    EXPECT_FALSE(here.new_file("taken"));
    EXPECT_EQ(folder.read("target"), "outside");
    EXPECT_EQ(folder.read("taken"), "kept");
    UniqueFd made = here.new_file("fresh");
    ASSERT_TRUE(made);
    struct stat info {};
    ASSERT_EQ(fstat(made.get(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// SIGALRM, none of the run's, every 2 ms for as long as one lives: each interrupts a
// poll or waitpid in its course.
class ForeignSignals {
public:
    ForeignSignals() {
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        sigaction(SIGALRM, &action, &before_);  // without SA_RESTART
        itimerval every{{0, 2000}, {0, 2000}};
        setitimer(ITIMER_REAL, &every, nullptr);
    }
    ~ForeignSignals() {
        itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &before_, nullptr);
    }

private:
    struct sigaction before_ {};
};

TEST(SystemLayer, EveryWaitTakesUpASignalThatIsNotTheRunsAndWaitsOn) {
    ASSERT_TRUE(run_signals::open_wake_pipe());
    UniqueFd read_end, write_end;
    ASSERT_TRUE(make_pipe(read_end, write_end));
    ForeignSignals signals;
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_EQ(write(write_end.get(), "x", 1), 1);
    });
    EXPECT_EQ(wait_readable(read_end.get(), Millis(20000)), Woken::ready);
    writer.join();
    pollfd fd{read_end.get(), POLLIN, 0};
    char byte;
    ASSERT_EQ(read(read_end.get(), &byte, 1), 1);
    EXPECT_EQ(wait_unless_ending(std::span(&fd, 1), Millis(200)), Waited::timed_out);

    ChildProcess child;
    ASSERT_EQ(start_program({"/bin/sleep", {"sleep", "0.3"}, test::this_environment(), -1, {}, false}, child, nullptr), 0);
    EXPECT_EQ(child.wait_for_end(Millis(20000)), ChildProcess::End::ended);
    EXPECT_EQ(child.status(), 0);
}

// What a wait gives once the run's flag is set: 0 when both waits ended at once.
int waits_after(void (*note)()) {
    if (!run_signals::open_wake_pipe()) return 2;
    UniqueFd read_end, write_end;
    if (!make_pipe(read_end, write_end)) return 2;
    note();
    pollfd fd{read_end.get(), POLLIN, 0};
    bool ended = wait_unless_ending(std::span(&fd, 1), Millis(20000)) == Waited::run_ending;
    ChildProcess child;
    if (start_program({"/bin/sleep", {"sleep", "20"}, {}, -1, {}, false}, child, nullptr) != 0) return 2;
    ended = child.wait_for_end(Millis(20000)) == ChildProcess::End::run_ending && ended;
    child.kill_now();
    return ended ? 0 : 1;
}

// The flags stay set for the rest of a run: each case runs in a process of its own.
TEST(SystemLayer, TheRunsBreakAndHangUpEndEveryWait) {
    EXPECT_EXIT(_exit(waits_after(run_signals::note_break)), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(_exit(waits_after(run_signals::note_hangup)), ::testing::ExitedWithCode(0), "");
}

bool gone(pid_t pid) { return test::process_ended(pid); }

// Waits for the condition a generous while; whether it came.
template <class Condition>
bool within_seconds(int seconds, Condition condition) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A listing script that starts a program of its own, deaf to the hang-up its terminal
// gives when the script ends: stopping the command stops both.
TEST(SystemLayer, AStoppedCommandTakesItsWholeProcessGroupWithIt) {
    test::TempFolder folder;
    PtyProcess script("/bin/sh", {"sh", "-c", "trap '' HUP; sleep 30 & echo $! > child.pid; wait"}, nullptr,
                      test::this_environment());
    ASSERT_TRUE(within_seconds(10, [&] {
        std::string output;
        script.pump(output);
        std::ifstream file("child.pid");
        std::string text;
        return static_cast<bool>(file >> text);
    }));
    pid_t child = 0;
    std::ifstream("child.pid") >> child;
    ASSERT_GT(child, 0);
    EXPECT_FALSE(gone(child));
    script.stop();
    EXPECT_TRUE(within_seconds(2, [&] { return gone(child); }));
    if (!gone(child)) kill(child, SIGKILL);
}

}  // namespace
}  // namespace kelu
