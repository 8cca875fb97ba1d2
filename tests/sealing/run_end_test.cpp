// What a break does to a command that is still running: D stops at once, since nothing
// it would give is wanted any more; C and a command on the terminal get the finish
// limit to end by themselves and are killed when they outlive it. The bounds below are
// several times what each takes and far below what the commands would run.
#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "console/console.h"
#include "console/system/processes/child_process.h"
#include "support/ciphers/fake_cipher.h"
#include "support/ciphers/real_cipher.h"
#include "support/env_setting.h"
#include "support/files/temp_folder.h"
#include "support/processes/process_state.h"
#include "support/screen/expect_error.h"
#include "support/screen/scripted_device.h"
#include "support/screen/test_settings.h"

namespace kelu {
namespace {

using Clock = std::chrono::steady_clock;

// A scripted device on the real clock, so that the finish limit passes, with a break
// that comes once the command has started.
class RealClockDevice : public ScriptedDevice {
public:
    Millis now() override { return std::chrono::duration_cast<Millis>(Clock::now().time_since_epoch()); }
    bool break_requested() override { return std::filesystem::exists("running.pid"); }
    // Waits for the command a little at a time, until the break.
    Arrivals wait(std::optional<Millis>, int watch_fd) override {
        pollfd fd{watch_fd, POLLIN, 0};
        if (!break_requested()) poll(&fd, watch_fd >= 0 ? 1 : 0, 10);
        return {};
    }
};

// Whether the process of the number in the file has ended (or become a zombie).
bool ended(const std::string& pid_file) {
    std::ifstream file(pid_file);
    long pid = 0;
    if (!(file >> pid) || pid <= 0) return false;
    return test::process_ended(static_cast<pid_t>(pid));
}

// Whether it has ended, or does within a bound far above what a killed process takes to
// go (the kill is sent when the call returns, not awaited process by process).
bool ends(const std::string& pid_file) {
    for (int tries = 0; tries < 500; ++tries) {
        if (ended(pid_file)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A command that notes its number, then takes 30 s, deaf to the hang-up and the
// termination a stop might try first.
const std::string long_running = "echo $$ > running.pid; trap '' HUP TERM; sleep 30 & wait; sleep 30";

class RunEnd : public ::testing::Test {
protected:
    // Runs the call; the seconds it took.
    double seconds_of(const std::function<void(Console&)>& call) {
        Console console(device, test::test_settings());
        const auto start = Clock::now();
        test::error_of([&] { call(console); });
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    test::CheapKeys cheap_keys;
    test::TempFolder folder;
    RealClockDevice device;
    Secret password;
};

TEST_F(RunEnd, DIsStoppedAtOnce) {
    test::write_fake_cipher("D", long_running);
    test::write_sealed("doc.dir", "\"linha\"\r\n", "senha");
    password.assign("senha");
    EXPECT_LT(seconds_of([&](Console& console) { console.unseal_document("doc", password); }), 2.0);
    EXPECT_TRUE(ends("running.pid"));
}

TEST_F(RunEnd, COutlivingTheFinishLimitIsKilled) {
    test::write_fake_cipher("C", long_running);
    password.assign("senha");
    const double took = seconds_of([&](Console& console) {
        console.open_for_writing("doc.dir", 1);
        console.write_file_line(1, "linha");
        console.close_file(1);
        console.seal_document("doc", password);
    });
    const double limit = std::chrono::duration<double>(finish_limit).count();
    EXPECT_GE(took, limit - 0.5);  // it had the limit to end by itself
    EXPECT_LT(took, limit + 10.0);
    EXPECT_TRUE(ends("running.pid"));
}

TEST_F(RunEnd, ACommandOutlivingTheFinishLimitIsKilled) {
    folder.write("longo.sh", "#!/bin/sh\n" + long_running + "\n", 0755);
    Console console(device, test::test_settings());
    const auto start = Clock::now();
    test::error_of([&] { console.run_command(cp437("sh longo.sh")); });
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    const double limit = std::chrono::duration<double>(finish_limit).count();
    EXPECT_GE(took, limit - 0.5);
    EXPECT_LT(took, limit + 10.0);
    EXPECT_TRUE(ends("running.pid"));
}

}  // namespace
}  // namespace kelu
