// The real program on a pseudo-terminal, told to end by SIGTERM or SIGHUP at the
// moments an opened document lies deciphered (at the page prompt, at the print
// confirmation, while the printer takes the lines or finishes its job): it ends at
// once with status 1, the document sealed again, no temporary file left, and the
// terminal in the modes it had before.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "console/console.h"
#include "console/scripted_device.h"
#include "support/current_folder.h"
#include "support/pty_program.h"
#include "support/reading_fixture.h"
#include "support/sealed_check.h"

namespace kelu {
namespace {

using Clock = std::chrono::steady_clock;

const std::string password = "duas palavras";

// Waits, up to a long limit, until the condition holds.
bool eventually(const std::function<bool()>& condition) {
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class SignalPaths : public ::testing::Test {
protected:
    // Lies sealed as doc.dir before each run.
    void seal(const std::string& plain) {
        plain_ = plain;
        folder.write("doc.dir", plain);
        ScriptedDevice device;
        Console console(device);
        Secret secret;
        secret.assign(password);
        console.seal_document("doc", secret);
    }

    // Opens doc on the program; the first line of the document is then on the screen.
    void open_document(test::PtyProgram& kelu, const std::string& first_line) {
        ASSERT_TRUE(kelu.started());
        ASSERT_TRUE(kelu.wait_for("Sem T"));
        kelu.type("A");
        ASSERT_TRUE(kelu.wait_for("Nome do arquivo"));
        kelu.type("doc\r");
        ASSERT_TRUE(kelu.wait_for("Digite a senha"));
        kelu.type(password + "\r");
        ASSERT_TRUE(kelu.wait_for(first_line));
    }

    // Sends the signal and checks the end: prompt, status 1, sealed, modes back.
    void end_by(test::PtyProgram& kelu, int signal) {
        ASSERT_EQ(kill(kelu.pid(), signal), 0);
        std::optional<int> status = kelu.wait_for_end();
        ASSERT_TRUE(status.has_value()) << "the program did not end";
        ASSERT_TRUE(WIFEXITED(*status)) << *status;
        EXPECT_EQ(WEXITSTATUS(*status), 1);
        EXPECT_EQ(test::modes_difference(kelu.modes_before(), kelu.modes()), "");
        EXPECT_FALSE(folder.exists("doc.tmp"));
        EXPECT_EQ(test::holding_of(folder.path() + "/doc.dir", plain_, password, folder.path()), test::Holding::sealed);
    }

    bool deciphered_on_disk() const { return folder.read("doc.dir") == plain_; }

    test::CurrentFolder folder;
    test::EnvSetting kdf_ops{"KELU_KDF_OPSLIMIT", "1"};
    test::EnvSetting kdf_memory{"KELU_KDF_MEMLIMIT", "8192"};
    std::string plain_;
};

constexpr int end_signals[] = {SIGTERM, SIGHUP};

TEST_F(SignalPaths, AtThePagePrompt) {
    seal(test::numbered_lines(20));
    for (int signal : end_signals) {
        SCOPED_TRACE(strsignal(signal));
        test::PtyProgram kelu(KELU_BUILD_BIN_DIR "/kelu");
        open_document(kelu, "line 1");
        ASSERT_TRUE(kelu.wait_for("Pressione ENTER para continuar"));
        ASSERT_TRUE(deciphered_on_disk());
        end_by(kelu, signal);
    }
}

TEST_F(SignalPaths, AtThePrintConfirmation) {
    test::EnvSetting printer{"KELU_PRINTER", folder.path() + "/printed"};
    seal(test::quoted_lines({"PRIMEIRA-LINHA", "segunda"}));
    for (int signal : end_signals) {
        SCOPED_TRACE(strsignal(signal));
        test::PtyProgram kelu(KELU_BUILD_BIN_DIR "/kelu");
        open_document(kelu, "PRIMEIRA-LINHA");
        kelu.type("I");
        ASSERT_TRUE(kelu.wait_for("o KELU vai imprimir"));
        ASSERT_TRUE(deciphered_on_disk());
        end_by(kelu, signal);
        EXPECT_FALSE(folder.exists("printed"));
    }
}

// A printer that does not take the lines: a FIFO that the test holds open but does not
// read. The program stops on a full FIFO with the document deciphered.
TEST_F(SignalPaths, WhileThePrinterDoesNotTakeTheLines) {
    ASSERT_EQ(mkfifo("printer", 0600), 0);
    test::EnvSetting printer{"KELU_PRINTER", folder.path() + "/printer"};
    // Four lines of 30000 characters: far more than a FIFO holds.
    std::string long_lines;
    for (char mark : {'A', 'B', 'C', 'D'}) long_lines += "\"" + std::string(30000, mark) + "\"\r\n";
    seal(long_lines);
    for (int signal : end_signals) {
        SCOPED_TRACE(strsignal(signal));
        int reader = open("printer", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        int pipe_size = fcntl(reader, F_GETPIPE_SZ);
        test::PtyProgram kelu(KELU_BUILD_BIN_DIR "/kelu");
        open_document(kelu, "AAAAAAAAAA");
        kelu.type("I");
        ASSERT_TRUE(kelu.wait_for("o KELU vai imprimir"));
        kelu.type("A");
        ASSERT_TRUE(eventually([&] {
            int held = 0;
            // Full but for what a page that is in use cannot take.
            return ioctl(reader, FIONREAD, &held) == 0 && held > pipe_size - 4096;
        }));
        ASSERT_TRUE(deciphered_on_disk());
        end_by(kelu, signal);
        close(reader);
    }
}

// A printer command that reads nothing until it is let go (or half a minute has
// passed): the lines wait in its pipe and the program waits for the job at its last
// prompt, the document sealed already.
TEST_F(SignalPaths, WhileThePrintJobIsNotDone) {
    test::EnvSetting printer{"KELU_PRINTER", "|for i in $(seq 600); do [ -e go ] && break; sleep 0.05; done; cat > printed"};
    seal(test::quoted_lines({"PRIMEIRA-LINHA", "segunda"}));
    for (int signal : end_signals) {
        SCOPED_TRACE(strsignal(signal));
        std::remove("go");
        test::PtyProgram kelu(KELU_BUILD_BIN_DIR "/kelu");
        open_document(kelu, "PRIMEIRA-LINHA");
        kelu.type("I");
        ASSERT_TRUE(kelu.wait_for("o KELU vai imprimir"));
        kelu.type("A");
        ASSERT_TRUE(eventually([&] { return !deciphered_on_disk() && !folder.exists("doc.tmp"); }));
        end_by(kelu, signal);
        // A job that outlived the program ends now.
        folder.write("go", "");
    }
}

}  // namespace
}  // namespace kelu
