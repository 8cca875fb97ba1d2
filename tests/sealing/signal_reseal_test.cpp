// The real program on a pseudo-terminal: with a document deciphered in its memory it
// makes no core dump, and told to end (SIGTERM, SIGHUP) or killed (SIGKILL) while it
// shows the document, it leaves the file as it was, with nothing to seal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "console/console.h"
#include "support/ciphers/real_cipher.h"
#include "support/env_setting.h"
#include "support/files/disk_traces.h"
#include "support/files/file_bytes.h"
#include "support/files/temp_folder.h"
#include "support/processes/pty_program.h"
#include "support/processes/pty_steps.h"
#include "support/screen/scripted_device.h"

namespace kelu {
namespace {

namespace fs = std::filesystem;

// The soft and hard core file size limits of a running process.
std::string core_limit(pid_t pid) {
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    const std::string label = "Max core file size";
    for (std::string line; std::getline(limits, line);) {
        if (line.compare(0, label.size(), label) != 0) continue;
        std::istringstream fields(line.substr(label.size()));
        std::string soft, hard;
        fields >> soft >> hard;
        return soft + " " + hard;
    }
    return "none";
}

class EndSignalWhileUnsealed : public ::testing::Test {
protected:
    test::CheapKeys cheap_keys_;  // the real commands stay quick
    test::TempFolder current_;
    fs::path folder_{fs::canonical(current_.path())};
};

TEST_F(EndSignalWhileUnsealed, TheFileStaysAsItWasAndNoCoreIsMade) {
    const std::string marker = test::unique_marker();
    const auto started = fs::file_time_type::clock::now() - std::chrono::seconds(1);
    const std::string plain = "\"LINHA-UM-DO-DOCUMENTO\"\r\n\"" + marker + "\"\r\n";
    test::write_sealed("010198.dir", plain, "duas palavras");
    const test::FileState before = test::file_state("010198.dir");

    for (int signal : {SIGTERM, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        test::PtyProgram kelu(KELU_BUILD_BIN_DIR "/kelu");
        test::open_document(kelu, "010198", "duas palavras", "LINHA-UM-DO-DOCUMENTO");
        if (HasFatalFailure()) return;
        EXPECT_EQ(core_limit(kelu.pid()), "0 0");

        ASSERT_EQ(kill(kelu.pid(), signal), 0);
        std::optional<int> status = kelu.wait_for_end();
        ASSERT_TRUE(status.has_value()) << "the program did not end";
        if (signal != SIGKILL) {
            ASSERT_TRUE(WIFEXITED(*status));
            EXPECT_EQ(WEXITSTATUS(*status), 1);
            EXPECT_EQ(test::modes_difference(kelu.modes_before(), kelu.modes()), "");
        }
        EXPECT_TRUE(test::file_state("010198.dir") == before);
        EXPECT_EQ(current_.names(), std::vector<std::string>{"010198.dir"});
        EXPECT_EQ(test::files_holding(marker, {}, started), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace kelu
