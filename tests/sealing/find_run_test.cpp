// kelu --find as the real program on a pseudo-terminal: the found lines on the alternate
// screen only, nothing of them on the shell's screen or on disk afterwards; a kill -9 at
// any moment of the D leaves none of them running; a break, a hang-up or a termination
// stops every D, gives the terminal its modes back and ends with status 2.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/ciphers/fake_cipher.h"
#include "support/ciphers/real_cipher.h"
#include "support/env_setting.h"
#include "support/files/disk_traces.h"
#include "support/files/file_bytes.h"
#include "support/files/temp_folder.h"
#include "support/processes/eventually.h"
#include "support/processes/process_state.h"
#include "support/processes/pty_program.h"
#include "support/screen/reading_fixture.h"

namespace kelu {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kelu_path = KELU_BUILD_BIN_DIR "/kelu";

using test::eventually;

std::vector<long> pids_in(const std::string& path) {
    std::vector<long> pids;
    std::ifstream file(path);
    for (long pid; file >> pid;) pids.push_back(pid);
    return pids;
}

bool process_ended(long pid) { return test::process_ended(static_cast<pid_t>(pid)); }

bool all_ended(const std::vector<long>& pids) {
    return std::all_of(pids.begin(), pids.end(), process_ended);
}

TEST(FindRun, TheFoundLinesStayOnTheAlternateScreenAndNowhereOnDisk) {
    test::TempFolder folder;
    test::CheapKeys cheap_keys;
    const std::string marker = test::unique_marker();
    const auto made = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(1);
    test::write_sealed("a.dir", test::quoted_lines({"nada", "a mae " + marker}), "senha");
    const std::vector<std::string> before = folder.names();
    const std::string sealed = folder.read("a.dir");

    test::PtyProgram kelu(kelu_path, {"--find"});
    ASSERT_TRUE(kelu.wait_for("Procurar:"));
    kelu.type("mae\r");
    ASSERT_TRUE(kelu.wait_for("Digite a senha:"));
    kelu.type("senha\r");
    ASSERT_TRUE(kelu.wait_for(marker));
    ASSERT_TRUE(kelu.wait_for("Pressione uma tecla para terminar."));
    kelu.type("x");
    std::optional<int> status = kelu.wait_for_end();
    ASSERT_TRUE(status && WIFEXITED(*status)) << status.value_or(-1);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_EQ(test::modes_difference(kelu.modes_before(), kelu.modes()), "");

    // Shown on the alternate screen (xterm's 1049), and nothing written after leaving it.
    const std::string& output = kelu.output();
    const std::size_t enter = output.find("\x1b[?1049h"), leave = output.rfind("\x1b[?1049l");
    ASSERT_NE(enter, std::string::npos);
    ASSERT_NE(leave, std::string::npos);
    EXPECT_LT(enter, output.find(marker));
    EXPECT_EQ(output.find(marker, leave), std::string::npos);
    EXPECT_EQ(output.find("a mae", leave), std::string::npos);

    EXPECT_EQ(folder.names(), before);
    EXPECT_EQ(folder.read("a.dir"), sealed);
    EXPECT_EQ(test::files_holding(marker, {}, made), std::vector<std::string>{});
}

// A stand-in D that notes its number and sleeps; the search is then under way.
class FindStopped : public ::testing::Test {
protected:
    FindStopped() {
        // Longer than the patience of eventually(), so that only a kill ends it in time.
        test::write_fake_cipher("D", "echo $$ >> D.pids\nexec sleep 100");
        for (const char* name : {"a.dir", "b.dir", "c.dir"}) test::write_bytes(name, test::quoted_lines({"mae"}));
        before = folder.names();
    }
    // A test that stops early leaves no D either.
    ~FindStopped() override {
        for (long pid : pids_in("D.pids"))
            if (!process_ended(pid)) kill(static_cast<pid_t>(pid), SIGKILL);
    }

    void start(test::PtyProgram& kelu) {
        ASSERT_TRUE(kelu.wait_for("Procurar:"));
        kelu.type("mae\r");
        ASSERT_TRUE(kelu.wait_for("Digite a senha:"));
        kelu.type("senha\r");
        ASSERT_TRUE(kelu.wait_for(" de 3 documentos"));
        ASSERT_TRUE(eventually([] { return !pids_in("D.pids").empty(); }));
    }

    // Every D that ran has ended, and the folder holds only what the test put there.
    void expect_nothing_left() {
        const std::vector<long> pids = pids_in("D.pids");
        EXPECT_FALSE(pids.empty());
        EXPECT_TRUE(eventually([&] { return all_ended(pids); }));
        for (long pid : pids)
            if (!process_ended(pid)) kill(static_cast<pid_t>(pid), SIGKILL);  // the test leaves none
        std::vector<std::string> expected = before;
        expected.push_back("D.pids");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(folder.names(), expected);
    }

    test::TempFolder folder;
    test::EnvSetting cipher_dir{"KELU_CIPHER_DIR", folder.path()};
    std::vector<std::string> before;
};

TEST_F(FindStopped, AKillNineLeavesNoD) {
    test::PtyProgram kelu(kelu_path, {"--find"});
    start(kelu);
    ASSERT_EQ(kill(kelu.pid(), SIGKILL), 0);
    std::optional<int> status = kelu.wait_for_end();
    ASSERT_TRUE(status && WIFSIGNALED(*status));
    expect_nothing_left();
}

TEST_F(FindStopped, ABreakAHangUpOrATerminationEndsWithTwoAndNoD) {
    for (int signal : {SIGINT, SIGHUP, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        std::filesystem::remove("D.pids");
        test::PtyProgram kelu(kelu_path, {"--find"});
        start(kelu);
        if (signal == SIGINT) {
            kelu.type("\x03");  // Ctrl+C on the terminal
            ASSERT_TRUE(kelu.wait_for("Hit any key"));
            // Keys typed as the prompt comes are dropped: the key is typed once it stands.
            EXPECT_TRUE(eventually([&] {
                kelu.type("x");
                kelu.read_for(200);
                return !kelu.running();
            }));
        } else {
            ASSERT_EQ(kill(kelu.pid(), signal), 0);
        }
        std::optional<int> status = kelu.wait_for_end();
        ASSERT_TRUE(status && WIFEXITED(*status)) << status.value_or(-1);
        EXPECT_EQ(WEXITSTATUS(*status), 2);
        EXPECT_EQ(test::modes_difference(kelu.modes_before(), kelu.modes()), "");
        expect_nothing_left();
    }
}

}  // namespace
}  // namespace kelu
