// The shipped form: the tree that "cmake --install" makes of the Release build, its kelu
// started from its bin/ on a pseudo-terminal with no setting of the tests (no cipher
// folder, so that C, D and the help come from its own libexec/ and share/; the default
// key costs; no fault hook in it), used as a user uses it: a document written, opened,
// printed to a file, returned from, and a journal taken up after a kill -9. Each seal
// and open derives its key at the real cost.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/env_setting.h"
#include "support/files/disk_traces.h"
#include "support/files/file_bytes.h"
#include "support/files/temp_folder.h"
#include "support/processes/pty_program.h"

namespace kelu {
namespace {

namespace fs = std::filesystem;

const std::string kelu_path = KELU_STAGE_DIR "/bin/kelu";
const std::string password = "senha do teste";

// Waits for the text; false when the program ended or shows its fatal report instead.
bool next(test::PtyProgram& kelu, const std::string& text) { return kelu.wait_for_any({text, "Hit any key"}) == 0; }

bool ended_well(test::PtyProgram& kelu) {
    std::optional<int> status = kelu.wait_for_end();
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

class ShippedForm : public ::testing::Test {
protected:
    ShippedForm() {
        for (int k = 1; k <= 12; ++k)
            lines.push_back("linha " + std::to_string(k) + " " + marker + " " + std::string(30, 'a' + k));
    }

    // From the main screen: N, the name, both notices, and the lines given typed.
    void start_writing(test::PtyProgram& kelu, const std::vector<std::string>& typed) {
        ASSERT_TRUE(next(kelu, "Sem T"));
        kelu.type("N");
        ASSERT_TRUE(next(kelu, "Digite o nome do arquivo"));
        kelu.type("doc\r");
        ASSERT_TRUE(next(kelu, "OBS"));
        kelu.type(" ");
        ASSERT_TRUE(next(kelu, "*PH*"));
        kelu.type(" ");
        // Keys typed before the frame waits for line 1 are taken for the notices' blanks.
        kelu.read_for(300);
        for (const std::string& line : typed) {
            kelu.type(line + "\r");
            ASSERT_TRUE(next(kelu, line.substr(0, line.find(' ', 6)))) << line;
        }
    }

    // The end mark, the password twice, and a key for the main screen.
    void seal(test::PtyProgram& kelu) {
        kelu.type("*PH*\r");
        ASSERT_TRUE(next(kelu, "Digite a senha"));
        kelu.type(password + "\r");
        ASSERT_TRUE(next(kelu, "Confirme a senha"));
        kelu.type(password + "\r");
        ASSERT_TRUE(next(kelu, "Pressione qualquer tecla"));
        kelu.type("x");
    }

    // From the main screen: A, the name and the password, to the page with its choice.
    void open(test::PtyProgram& kelu) {
        ASSERT_TRUE(next(kelu, "Sem T"));
        kelu.type("A");
        ASSERT_TRUE(next(kelu, "Nome do arquivo"));
        kelu.type("doc\r");
        ASSERT_TRUE(next(kelu, "Digite a senha"));
        kelu.type(password + "\r");
    }

    void leave(test::PtyProgram& kelu) {
        ASSERT_TRUE(next(kelu, "Sem T"));
        kelu.type("r");
        ASSERT_TRUE(next(kelu, "Tchau"));
        kelu.type("x");  // past the farewell's pause
        EXPECT_TRUE(ended_well(kelu));
    }

    void expect_sealed_and_no_trace() {
        const std::string sealed = folder.read("doc.dir");
        EXPECT_TRUE(sealed.starts_with("KELUSEAL"));
        EXPECT_EQ(sealed.find(marker), std::string::npos);
        EXPECT_EQ(test::files_holding(marker, {printed}, started), std::vector<std::string>{});
    }

    // Only files changed since the test began can hold its text.
    const fs::file_time_type started = fs::file_time_type::clock::now() - std::chrono::seconds(1);
    // No setting of the tests reaches the shipped kelu.
    test::EnvSetting no_cipher_dir{"KELU_CIPHER_DIR", std::nullopt};
    test::EnvSetting no_opslimit{"KELU_KDF_OPSLIMIT", std::nullopt};
    test::EnvSetting no_memlimit{"KELU_KDF_MEMLIMIT", std::nullopt};
    test::EnvSetting locale{"LC_ALL", "C.UTF-8"};
    test::TempFolder folder;
    const std::string printed = folder.path("printed");
    test::EnvSetting printer{"KELU_PRINTER", printed};
    const std::string marker = test::unique_marker();
    std::vector<std::string> lines;
};

TEST_F(ShippedForm, ADocumentIsWrittenOpenedPrintedAndReturnedFrom) {
    {
        test::PtyProgram kelu(kelu_path);
        start_writing(kelu, lines);
        seal(kelu);
        leave(kelu);
    }
    expect_sealed_and_no_trace();
    const test::FileState sealed = test::file_state("doc.dir");
    {
        SCOPED_TRACE("opened and printed to a file");
        test::PtyProgram kelu(kelu_path);
        open(kelu);
        ASSERT_TRUE(next(kelu, lines[0].substr(0, 20)));
        ASSERT_TRUE(next(kelu, "Retornar"));
        kelu.type("I");
        ASSERT_TRUE(next(kelu, "o KELU vai imprimir"));
        kelu.type("A");
        ASSERT_TRUE(next(kelu, "OK - Pressione"));
        kelu.type("\r");
        leave(kelu);
    }
    const std::string paper = test::read_bytes(printed);
    for (const std::string& line : lines) EXPECT_NE(paper.find(line), std::string::npos) << line;
    {
        SCOPED_TRACE("opened and returned from");
        test::PtyProgram kelu(kelu_path);
        open(kelu);
        ASSERT_TRUE(next(kelu, "Retornar"));
        kelu.type("R");
        leave(kelu);
    }
    EXPECT_EQ(test::file_state("doc.dir"), sealed);
    expect_sealed_and_no_trace();
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"doc.dir", "printed"}));
}

TEST_F(ShippedForm, AJournalIsTakenUpAfterAKill) {
    {
        test::PtyProgram kelu(kelu_path);
        start_writing(kelu, lines);
        // The block that went out is written before its line's echo; the kill comes once
        // the journal shows it.
        for (int look = 0; look < 1000 && fs::file_size(".doc.dir.journal") <= 200; ++look) kelu.read_for(10);
        ASSERT_EQ(kill(kelu.pid(), SIGKILL), 0);
        kelu.wait_for_end();
    }
    ASSERT_TRUE(fs::exists(".doc.dir.journal"));
    {
        SCOPED_TRACE("the next run takes the lines up and seals them with one more");
        test::PtyProgram kelu(kelu_path);
        start_writing(kelu, {});
        // The first block holds the first lines whole.
        for (int k = 0; k < 8; ++k) EXPECT_TRUE(next(kelu, lines[k].substr(0, lines[k].find(' ', 6)))) << k;
        const std::string after = "depois " + marker;
        kelu.type(after + "\r");
        ASSERT_TRUE(next(kelu, "depois"));
        seal(kelu);
        open(kelu);
        EXPECT_TRUE(next(kelu, lines[0].substr(0, 20)));
        EXPECT_TRUE(next(kelu, "depois"));
        ASSERT_TRUE(next(kelu, "Retornar"));
        kelu.type("R");
        leave(kelu);
    }
    EXPECT_FALSE(fs::exists(".doc.dir.journal"));
    expect_sealed_and_no_trace();
}

}  // namespace
}  // namespace kelu
