// The real program on a pseudo-terminal, told to end by SIGTERM or SIGHUP, or killed
// with SIGKILL, at the moments an opened document is deciphered in its memory (at the
// page prompt, at the print confirmation, while the printer takes the lines or finishes
// its job): a signal ends it at once with status 1 and the terminal in the modes it had
// before; whatever way it ends, the document's file is as it was (bytes, inode, time)
// and no line of the text lies in any file of the folder, the temporary folders or a home.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "base/sealed/key_costs.h"
#include "base/sealed/sealed_form.h"
#include "console/console.h"
#include "support/ciphers/real_cipher.h"
#include "support/ciphers/sealed_check.h"
#include "support/files/disk_traces.h"
#include "support/files/file_bytes.h"
#include "support/files/temp_folder.h"
#include "support/processes/eventually.h"
#include "support/processes/process_state.h"
#include "support/processes/pty_program.h"
#include "support/processes/pty_steps.h"
#include "support/screen/reading_fixture.h"
#include "support/screen/scripted_device.h"

namespace kelu {
namespace {

using Clock = std::chrono::steady_clock;

const std::string password = "duas palavras";

using test::eventually;

class SignalPaths : public ::testing::Test {
protected:
    // Lies sealed as doc.dir before each run, with a last line that holds a word of this
    // run's alone, unless it is to be printed as it is.
    void seal(const std::string& plain, bool marked = true) {
        marker_ = marked ? test::unique_marker() : "";
        sealed_at_ = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(1);
        plain_ = marked ? plain + "\"" + marker_ + "\"\r\n" : plain;
        test::write_sealed(folder.path("doc.dir"), plain_, password);
        before_ = test::file_state(folder.path("doc.dir"));
    }

    // Opens doc on the program; the first line of the document is then on the screen.
    void open_document(test::PtyProgram& kelu, const std::string& first_line) {
        test::open_document(kelu, "doc", password, first_line);
    }

    // From the last page of an opened document: I, then A at the confirmation box.
    void print_document(test::PtyProgram& kelu) {
        kelu.type("I");
        ASSERT_TRUE(kelu.wait_for("o KELU vai imprimir"));
        kelu.type("A");
    }

    // A resize first, which the wait must take without spinning; then the signal, and
    // the end: prompt, status 1, sealed, modes back.
    void end_by(test::PtyProgram& kelu, int signal) {
        if (signal != SIGKILL) resize_while_waiting(kelu);
        ASSERT_EQ(kill(kelu.pid(), signal), 0);
        std::optional<int> status = kelu.wait_for_end();
        ASSERT_TRUE(status.has_value()) << "the program did not end";
        if (signal == SIGKILL) {
            EXPECT_TRUE(WIFSIGNALED(*status)) << *status;
        } else {
            ASSERT_TRUE(WIFEXITED(*status)) << *status;
            EXPECT_EQ(WEXITSTATUS(*status), 1);
            EXPECT_EQ(test::modes_difference(kelu.modes_before(), kelu.modes()), "");
        }
        EXPECT_TRUE(sealed_as_before());
        if (!marker_.empty()) {
            EXPECT_EQ(test::files_holding(marker_, {folder.path("printed")}, sealed_at_), std::vector<std::string>{});
        }
    }

    // Half a second after a resize the program has used hardly any processor time.
    static void resize_while_waiting(test::PtyProgram& kelu) {
        ASSERT_EQ(kill(kelu.pid(), SIGWINCH), 0);
        kelu.read_for(100);
        long before = kelu.cpu_ticks();
        kelu.read_for(500);
        EXPECT_LT(kelu.cpu_ticks() - before, 15) << "the wait spins";
    }

    bool sealed_as_before() const { return test::file_state(folder.path("doc.dir")) == before_; }

    test::TempFolder folder;
    test::CheapKeys cheap_keys;
    std::string plain_;
    std::string marker_;
    std::filesystem::file_time_type sealed_at_;
    test::FileState before_;
};

constexpr int end_signals[] = {SIGTERM, SIGHUP, SIGKILL};

TEST_F(SignalPaths, AtThePagePrompt) {
    seal(test::numbered_lines(20));
    for (int signal : end_signals) {
        SCOPED_TRACE(strsignal(signal));
        test::PtyProgram kelu(KELU_BUILD_BIN_DIR "/kelu");
        open_document(kelu, "line 1");
        ASSERT_TRUE(kelu.wait_for("Pressione ENTER para continuar"));
        ASSERT_TRUE(sealed_as_before());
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
        ASSERT_TRUE(sealed_as_before());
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
        print_document(kelu);
        ASSERT_TRUE(eventually([&] {
            int held = 0;
            // Full but for what a page that is in use cannot take.
            return ioctl(reader, FIONREAD, &held) == 0 && held > pipe_size - 4096;
        }));
        ASSERT_TRUE(sealed_as_before());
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
        print_document(kelu);
        kelu.read_for(300);
        ASSERT_TRUE(sealed_as_before());
        end_by(kelu, signal);
        // A job that outlived the program ends now.
        folder.write("go", "");
    }
}

// A resize while the print job is waited for, and the job ending after it: the program
// goes on to its last prompt and waits there without spinning.
TEST_F(SignalPaths, AResizeWhileThePrintJobRunsDoesNotSpin) {
    test::EnvSetting printer{"KELU_PRINTER", "|for i in $(seq 600); do [ -e go ] && break; sleep 0.05; done; cat > printed"};
    seal(test::quoted_lines({"PRIMEIRA-LINHA", "segunda"}), false);
    test::PtyProgram kelu(KELU_BUILD_BIN_DIR "/kelu");
    open_document(kelu, "PRIMEIRA-LINHA");
    print_document(kelu);
    kelu.read_for(300);
        ASSERT_TRUE(sealed_as_before());
    resize_while_waiting(kelu);
    folder.write("go", "");
    ASSERT_TRUE(kelu.wait_for("OK - Pressione"));
    EXPECT_EQ(folder.read("printed"), "PRIMEIRA-LINHA\r\nsegunda\r\n");
    end_by(kelu, SIGTERM);
}

// The main screen's key wait, the listing command as it runs and the pause after it.
TEST_F(SignalPaths, AtTheMainScreen) {
    seal(test::quoted_lines({"linha"}));
    test::PtyProgram kelu(KELU_BUILD_BIN_DIR "/kelu");
    ASSERT_TRUE(kelu.wait_for("Sem T"));
    end_by(kelu, SIGTERM);
}

bool gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }
using test::children_of;

TEST_F(SignalPaths, WhileTheListingRunsAndInThePauseAfterIt) {
    seal(test::quoted_lines({"linha"}));
    for (const char* script : {"sleep 30\n", "echo listado\n"}) {
        SCOPED_TRACE(script);
        folder.write("list.bat", script, 0600);
        test::PtyProgram kelu(KELU_BUILD_BIN_DIR "/kelu");
        ASSERT_TRUE(kelu.wait_for("Sem T"));
        kelu.type("A");
        ASSERT_TRUE(kelu.wait_for("Nome do arquivo"));
        kelu.type("DIR\r");
        ASSERT_TRUE(kelu.wait_for("Retornar ao KELU"));
        kelu.type("1");
        std::vector<pid_t> commands;
        if (std::string(script).starts_with("sleep")) {
            ASSERT_TRUE(eventually([&] { return !(commands = children_of(kelu.pid())).empty(); }));
        } else {
            ASSERT_TRUE(kelu.wait_for("listado"));
        }
        end_by(kelu, SIGTERM);
        for (pid_t command : commands) EXPECT_TRUE(gone(command));
    }
}

// A document whose header asks for the costliest key D accepts: D would work on it for
// a long while. Ended by a hang-up, a termination or Ctrl+C, D is stopped at once and
// the document lies as it was; Ctrl+C ends the run as a break.
TEST_F(SignalPaths, WhileDecipheringAtTheCaps) {
    SealedHeader header{highest_kdf_cost(sealed_version).value(), {}, {}};
    auto head = encode_header(header);
    std::string crafted(head.begin(), head.end());
    crafted += std::string(64, 'x');
    for (int signal : {SIGHUP, SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        folder.write("doc.dir", crafted, 0600);
        test::PtyProgram kelu(KELU_BUILD_BIN_DIR "/kelu");
        ASSERT_TRUE(kelu.wait_for("Sem T"));
        kelu.type("A");
        ASSERT_TRUE(kelu.wait_for("Nome do arquivo"));
        kelu.type("doc\r");
        ASSERT_TRUE(kelu.wait_for("Digite a senha"));
        kelu.type(password + "\r");
        std::vector<pid_t> commands;
        ASSERT_TRUE(eventually([&] { return !(commands = children_of(kelu.pid())).empty(); }));
        resize_while_waiting(kelu);
        if (signal == SIGINT) {
            kelu.type("\x03");
            ASSERT_TRUE(kelu.wait_for("*Break*"));
            ASSERT_TRUE(kelu.wait_for("Hit any key"));
            kelu.read_for(1500);  // keys during the moment before the prompt are dropped
            kelu.type("x");
        } else {
            ASSERT_EQ(kill(kelu.pid(), signal), 0);
        }
        std::optional<int> status = kelu.wait_for_end();
        ASSERT_TRUE(status.has_value()) << "the program did not end";
        EXPECT_TRUE(WIFEXITED(*status)) << *status;
        for (pid_t command : commands) EXPECT_TRUE(gone(command));
        if (signal == SIGINT) {
            EXPECT_EQ(kelu.output().find("Device I/O error"), std::string::npos);
        }
        EXPECT_EQ(folder.read("doc.dir"), crafted);
        EXPECT_FALSE(folder.exists("doc.tmp"));
    }
}

// C may finish its seal after a termination: the document written ends sealed.
TEST_F(SignalPaths, WhileSealing) {
    test::EnvSetting slow_ops{"KELU_KDF_OPSLIMIT", "3"};
    test::EnvSetting slow_memory{"KELU_KDF_MEMLIMIT", std::to_string(256 << 20)};
    test::PtyProgram kelu(KELU_BUILD_BIN_DIR "/kelu");
    const std::string marker = test::unique_marker();
    const auto started = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(1);
    test::write_document(kelu, "doc", marker, password);
    if (HasFatalFailure()) return;
    std::vector<pid_t> commands;
    ASSERT_TRUE(eventually([&] { return !(commands = children_of(kelu.pid())).empty(); }));
    ASSERT_EQ(kill(kelu.pid(), SIGTERM), 0);
    ASSERT_TRUE(kelu.wait_for_end().has_value());
    for (pid_t command : commands) EXPECT_TRUE(gone(command));
    EXPECT_EQ(test::run_cipher("D", password, folder.read("doc.dir")).output, "\"" + marker + "\"\r\n");
    EXPECT_EQ(test::files_holding(marker, {}, started), std::vector<std::string>{});
}

// A print job that fails is reported alone: it has ended before the last prompt.
TEST_F(SignalPaths, AFailingPrintJobIsReportedAlone) {
    test::EnvSetting printer{"KELU_PRINTER", "|cat >/dev/null; exit 3"};
    seal(test::quoted_lines({"PRIMEIRA-LINHA", "segunda"}));
    test::PtyProgram kelu(KELU_BUILD_BIN_DIR "/kelu");
    open_document(kelu, "PRIMEIRA-LINHA");
    print_document(kelu);
    ASSERT_TRUE(kelu.wait_for("Device unavailable"));
    EXPECT_EQ(kelu.output().find("OK - Pressione"), std::string::npos);
    ASSERT_TRUE(kelu.wait_for("Hit any key"));
    EXPECT_TRUE(sealed_as_before());
}

// FIFOs under the names the program reads or writes: refused at once, not waited on.
TEST_F(SignalPaths, FifosAreRefused) {
    struct Case {
        const char* what;
        const char* fifo;
        std::string keys;
    };
    const Case cases[] = {
        {"help", "help.dir", "?"},
        {"a new document", "novo.dir", "N"},
        {"an opened document", "ff.dir", "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(mkfifo(c.fifo, 0600), 0);
        test::PtyProgram kelu(KELU_BUILD_BIN_DIR "/kelu");
        ASSERT_TRUE(kelu.wait_for("Sem T"));
        kelu.type(c.keys);
        if (c.keys == "N") {
            ASSERT_TRUE(kelu.wait_for("Digite o nome do arquivo"));
            kelu.type("novo\r");
        } else if (c.keys == "A") {
            ASSERT_TRUE(kelu.wait_for("Nome do arquivo"));
            kelu.type("ff\r");
            ASSERT_TRUE(kelu.wait_for("Digite a senha"));
            kelu.type(password + "\r");
        }
        ASSERT_TRUE(kelu.wait_for("Path/File access error"));
        ASSERT_TRUE(kelu.wait_for("Hit any key"));
        kill(kelu.pid(), SIGTERM);
        ASSERT_TRUE(kelu.wait_for_end().has_value());
        struct stat info {};
        EXPECT_EQ(lstat(c.fifo, &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
        unlink(c.fifo);
    }
}

// A terminal that cannot place the cursor is refused at once, as an unknown one is.
TEST(TerminalRefusal, DumbTerminal) {
    test::PtyProgram kelu(KELU_BUILD_BIN_DIR "/kelu", {}, "dumb");
    std::optional<int> status = kelu.wait_for_end();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_NE(kelu.output().find("KELU"), std::string::npos);
    EXPECT_NE(kelu.output().find("TERM=dumb"), std::string::npos);
}

// While the terminal is too small the notice stands, and keys typed blind are dropped.
TEST_F(SignalPaths, KeysWhileTheTerminalIsTooSmallAreDropped) {
    test::PtyProgram kelu(KELU_BUILD_BIN_DIR "/kelu");
    ASSERT_TRUE(kelu.wait_for("Sem T"));
    kelu.resize(20, 60);
    kill(kelu.pid(), SIGWINCH);
    ASSERT_TRUE(kelu.wait_for("aumente a janela"));
    kelu.type("n");
    kelu.read_for(300);
    kelu.resize(25, 80);
    kill(kelu.pid(), SIGWINCH);
    ASSERT_TRUE(kelu.wait_for("Sem T"));
    kelu.read_for(300);
    EXPECT_EQ(kelu.output().find("Digite o nome do arquivo"), std::string::npos);
    kill(kelu.pid(), SIGTERM);
    ASSERT_TRUE(kelu.wait_for_end().has_value());
}

// A program whose install lacks C and D: a C and a D planted among the documents never
// run (so never get the password), and the run ends with the report before the
// document is renamed.
TEST_F(SignalPaths, PlantedCipherCommandsNeverRun) {
    std::filesystem::create_directory("bin");
    std::filesystem::copy_file(KELU_BUILD_BIN_DIR "/kelu", "bin/kelu");
    for (const char* name : {"C", "D"})
        test::write_fake_cipher(name, "cat > " + folder.path() + "/stolen." + name);
    test::EnvSetting no_cipher_dir("KELU_CIPHER_DIR", std::nullopt);

    test::PtyProgram kelu(folder.path() + "/bin/kelu");
    const std::string marker = test::unique_marker();
    const auto started = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(1);
    test::write_document(kelu, "doc", marker, password);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(kelu.wait_for("Illegal function call"));
    kill(kelu.pid(), SIGTERM);
    kelu.wait_for_end();

    EXPECT_FALSE(folder.exists("stolen.C"));
    EXPECT_FALSE(folder.exists("stolen.D"));
    EXPECT_FALSE(folder.exists("doc.dir"));  // never sealed, so never there
    EXPECT_EQ(test::files_holding(marker, {}, started), std::vector<std::string>{});
}

}  // namespace
}  // namespace kelu
