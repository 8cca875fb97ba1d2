// The real program on a pseudo-terminal: told to end (SIGTERM, or SIGHUP) while it
// shows an opened document, it seals the document again before it goes.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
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
#include "console/scripted_device.h"

namespace kelu {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Far longer than any step needs; only a program that hangs reaches it.
constexpr auto patience = std::chrono::seconds(30);

// A file that cannot be opened reads as an empty string.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The soft and hard core file size limits of a running process.
std::string core_limit(pid_t pid) {
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    const std::string label = "Max core file size";
    for (std::string line; std::getline(limits, line);) {
        // The label itself holds spaces, so it is cut off before the fields are split. A line "Max
        // core file size 0 unlimited bytes" gives "0 unlimited".
        if (line.compare(0, label.size(), label) != 0) continue;
        std::istringstream fields(line.substr(label.size()));
        std::string soft, hard;
        fields >> soft >> hard;
        return soft + " " + hard;
    }
    // Reached when the process has no readable limits entry or no such line; it can never equal
    // the "0 0" the test expects.
    return "none";
}

// The program under test on the other side of a pseudo-terminal of 80 x 25.
class Program {
public:
    // The child gets the pseudo-terminal as its standard input, output and error and becomes the
    // program; the parent keeps the master side. When the fork fails pid_ stays negative, which
    // started() reports.
    explicit Program(const char* path) {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            setenv("TERM", "xterm", 1);
            execl(path, "kelu", static_cast<char*>(nullptr));
            // Reached only if the program could not be started. _exit skips the exit handlers and
            // the stream buffers that the child copied from the test process.
            _exit(127);
        }
    }
    // Kills and reaps a program that a failed assertion left running. The checks matter: a pid of
    // -1 would make kill address every process it may signal, and a pid already reaped may belong
    // to another process.
    ~Program() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    void type(const std::string& keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }

    // Reads the program's output until the text has come since the last look.
    bool wait_for(const std::string& text) {
        auto deadline = Clock::now() + patience;
        while (output_.find(text, seen_) == std::string::npos) {
            if (Clock::now() >= deadline || !read_some(deadline)) return false;
        }
        // The next search begins just past this match, so one piece of output never answers two
        // waits. With "abSem T" read so far, "Sem T" is found at 2 and seen_ becomes 7. Text read
        // beyond the match stays in output_ for the next call.
        seen_ = output_.find(text, seen_) + text.size();
        return true;
    }

    // Waits for the program to end, reading its output meanwhile; gives its wait status.
    std::optional<int> wait_for_end() {
        // Output is drained between the looks at the process, because a program blocked on a full
        // terminal buffer could not end. After a successful waitpid the pid is reaped, and ended_
        // tells the destructor to leave it alone.
        auto deadline = Clock::now() + patience;
        for (;;) {
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                return status;
            }
            if (Clock::now() >= deadline) return std::nullopt;
            // Once the program's side of the terminal is closed, reads fail at once; the short
            // sleep keeps the loop from spinning until waitpid sees the end.
            if (!read_some(deadline)) usleep(10000);
        }
    }

private:
    bool read_some(Clock::time_point deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd fd{master_, POLLIN, 0};
        // The time left is held at zero or more, since poll takes a negative timeout as waiting
        // without limit.
        if (poll(&fd, 1, static_cast<int>(left > 0 ? left : 0)) <= 0) return false;
        char buffer[4096];
        ssize_t got = read(master_, buffer, sizeof buffer);
        // On Linux the master side gives an error, not an end of file, when the other side is
        // closed. Both count as no more output, so wait_for fails without using up its patience.
        if (got <= 0) return false;
        output_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    std::string output_;
    std::size_t seen_ = 0;
};

// Gives the test a fresh current folder, which the started program inherits, as it does the two
// cheap key cost settings. The old folder is kept so that TearDown can step out before it removes
// the new one.
class EndSignalWhileUnsealed : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kelu-signal-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = fs::canonical(pattern);
        previous_ = fs::current_path();
        fs::current_path(folder_);
        setenv("KELU_KDF_OPSLIMIT", "1", 1);
        setenv("KELU_KDF_MEMLIMIT", "8192", 1);
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }

    fs::path folder_;
    fs::path previous_;
};

TEST_F(EndSignalWhileUnsealed, DocumentIsSealedAgainAndTheRunEndsWithStatusOne) {
    const std::string plain = "\"LINHA-UM-DO-DOCUMENTO\"\r\n\"a segunda linha\"\r\n";
    Secret password;
    password.assign("duas palavras");
    write_file("010198.dir", plain);
    {
        ScriptedDevice device;
        Console console(device);
        console.seal_document("010198", password);
    }

    // Each round starts from the sealed document: the first from the seal above, the second from
    // the one at the end of the loop.
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        Program kelu(KELU_BUILD_BIN_DIR "/kelu");
        ASSERT_TRUE(kelu.started());
        ASSERT_TRUE(kelu.wait_for("Sem T"));
        kelu.type("A");
        ASSERT_TRUE(kelu.wait_for("Nome do arquivo"));
        kelu.type("010198\r");
        ASSERT_TRUE(kelu.wait_for("Digite a senha"));
        kelu.type("duas palavras\r");
        ASSERT_TRUE(kelu.wait_for("LINHA-UM-DO-DOCUMENTO"));
        // The signal must come while the plain text lies on the disk, or the round would prove
        // nothing about sealing again.
        ASSERT_EQ(read_file("010198.dir"), plain);
        // With a password in its memory the program makes no core dump.
        EXPECT_EQ(core_limit(kelu.pid()), "0 0");

        ASSERT_EQ(kill(kelu.pid(), signal), 0);
        std::optional<int> status = kelu.wait_for_end();
        ASSERT_TRUE(status.has_value()) << "the program did not end";
        // The program must leave by its own exit; a death by the signal's default action fails
        // here.
        ASSERT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 1);

        EXPECT_NE(read_file("010198.dir"), plain);
        EXPECT_FALSE(fs::exists("010198.tmp"));
        ScriptedDevice device;
        Console console(device);
        // Changed bytes alone could be a damaged file. Opening with the same password must bring
        // back the exact text.
        console.unseal_document("010198", password);
        EXPECT_EQ(read_file("010198.dir"), plain);
        console.seal_document("010198", password);
    }
}

}  // namespace
}  // namespace kelu
