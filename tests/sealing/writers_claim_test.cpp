// The writers' claim between real runs: a second run that would write a document is
// refused at its name, whatever its environment (no runtime folder is shared) or user,
// and leaves the first one's journal as it was; after a kill -9 of the writer, the next
// run takes its lines up. C and D die with the program that started them.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "console/console.h"
#include "support/ciphers/fake_cipher.h"
#include "support/env_setting.h"
#include "support/files/file_bytes.h"
#include "support/files/temp_folder.h"
#include "support/keyring/journal_keys.h"
#include "support/processes/eventually.h"
#include "support/processes/ordinary_user.h"
#include "support/processes/process_state.h"
#include "support/processes/pty_program.h"
#include "support/processes/pty_steps.h"
#include "support/screen/expect_error.h"
#include "support/screen/scripted_device.h"
#include "support/screen/test_settings.h"

namespace kelu {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string journal = ".two.dir.journal";

using test::eventually;

std::string line_number(int k) { return "linha " + std::to_string(k) + " " + std::string(40, 'x'); }

// The program typing into "two": at the first line's prompt, or after the lines given.
void start_writing(test::PtyProgram& kelu, int lines) {
    ASSERT_TRUE(kelu.wait_for("Sem T"));
    kelu.type("N");
    ASSERT_TRUE(kelu.wait_for("Digite o nome do arquivo"));
    kelu.type("two\r");
    ASSERT_TRUE(kelu.wait_for("*PH*"));
    kelu.read_for(3500);  // past the hint's pause of three seconds, which a key would end
    for (int k = 1; k <= lines; ++k) kelu.type(line_number(k) + "\r");
    if (lines > 0) {
        ASSERT_TRUE(kelu.wait_for("linha " + std::to_string(lines) + " "));
    }
}

class WritersClaim : public ::testing::Test {
protected:
    ~WritersClaim() override { test::forget_journal_keys(folder.path()); }
    test::TempFolder folder;
    test::TempFolder runtime_a{test::TempFolder::aside, "kelu-run-a."};
};

TEST_F(WritersClaim, ARunOfAnotherEnvironmentIsRefusedAndTheKilledWritersLinesComeBack) {
    test::EnvSetting locale("LC_ALL", "C.UTF-8");
    std::string journal_of_first;
    {
        test::EnvSetting runtime("XDG_RUNTIME_DIR", runtime_a.path());
        test::PtyProgram first(KELU_BUILD_BIN_DIR "/kelu");
        start_writing(first, 30);
        journal_of_first = folder.read(journal);
        {
            // As after su, or from cron: no runtime folder at all.
            test::EnvSetting none("XDG_RUNTIME_DIR", std::nullopt);
            test::PtyProgram second(KELU_BUILD_BIN_DIR "/kelu");
            ASSERT_TRUE(second.wait_for("Sem T"));
            second.type("N");
            ASSERT_TRUE(second.wait_for("Digite o nome do arquivo"));
            second.type("TWO\r");
            EXPECT_TRUE(second.wait_for("Permission denied"));
            test::type_until_it_ends(second);
            EXPECT_FALSE(second.running());
        }
        EXPECT_EQ(folder.read(journal), journal_of_first);
        ASSERT_EQ(kill(first.pid(), SIGKILL), 0);
        first.wait_for_end();
    }
    // Every block that went out before the kill comes back, in order.
    test::PtyProgram third(KELU_BUILD_BIN_DIR "/kelu");
    start_writing(third, 0);
    EXPECT_TRUE(third.wait_for(line_number(20))) << third.output();
    third.type("\x03");
}

// As two users of one shared folder (with the sticky bit, as /tmp has it): each is
// refused at the name while the other writes it, and the other's journal is not touched.
TEST_F(WritersClaim, AnotherUserIsRefusedAtTheName) {
    const bool root = geteuid() == 0;
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
    fs::create_directory("shared");
    ASSERT_EQ(chmod("shared", 01777), 0);
    ASSERT_EQ(chdir("shared"), 0);
    for (bool holder_is_other : {true, false}) {
        SCOPED_TRACE(holder_is_other ? "the other user writes" : "this user writes");
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t holder = fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            close(ready[0]);
            alarm(60);
            if (holder_is_other && root) test::become_ordinary_user();
            ScriptedDevice device;
            Console console(device, test::test_settings());
            console.open_for_writing("two.dir", 1);
            char done = 1;
            if (write(ready[1], &done, 1) != 1) _exit(2);
            for (;;) pause();
        }
        close(ready[1]);
        char done = 0;
        ASSERT_EQ(read(ready[0], &done, 1), 1);
        close(ready[0]);
        const std::string before = test::read_bytes(journal);
        auto second = [&] {
            if (!holder_is_other && root) test::become_ordinary_user();
            ScriptedDevice device;
            Console console(device, test::test_settings());
            _exit(test::error_of([&] { console.open_for_writing("TWO.DIR", 1); }));
        };
        EXPECT_EXIT(second(), ::testing::ExitedWithCode(70), "");
        EXPECT_EQ(test::read_bytes(journal), before);
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        test::forget_journal_keys(folder.path());
        fs::remove(journal);
    }
    ASSERT_EQ(chdir(folder.path().c_str()), 0);
}

// A fake C and D that say who they are and then wait: the program is killed meanwhile.
TEST_F(WritersClaim, CAndDAreGoneSoonAfterTheProgramIsKilled) {
    test::EnvSetting locale("LC_ALL", "C.UTF-8");
    for (const char* name : {"C", "D"}) {
        test::write_fake_cipher(name, std::string("echo $$ > ") + folder.path(std::string(name) + ".pid") +
                                          "\nexec sleep 60");
    }
    folder.write("doc.dir", "KELUSEAL", 0600);
    struct Case {
        const char* command;
        std::function<void(test::PtyProgram&)> start;
    };
    const Case cases[] = {
        {"D", [](test::PtyProgram& kelu) {
             kelu.type("A");
             ASSERT_TRUE(kelu.wait_for("Nome do arquivo"));
             kelu.type("doc\r");
             ASSERT_TRUE(kelu.wait_for("Digite a senha"));
             kelu.type("pw\r");
         }},
        {"C", [](test::PtyProgram& kelu) {
             kelu.type("N");
             ASSERT_TRUE(kelu.wait_for("Digite o nome do arquivo"));
             kelu.type("novo\r");
             ASSERT_TRUE(kelu.wait_for("*PH*"));
             kelu.read_for(3500);
             kelu.type("*PH*\r");
             ASSERT_TRUE(kelu.wait_for("Digite a senha"));
             kelu.type("pw\r");
             ASSERT_TRUE(kelu.wait_for("Confirme a senha"));
             kelu.type("pw\r");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string pid_file = folder.path(std::string(c.command) + ".pid");
        test::PtyProgram kelu(KELU_BUILD_BIN_DIR "/kelu");
        ASSERT_TRUE(kelu.wait_for("Sem T"));
        c.start(kelu);
        ASSERT_TRUE(eventually([&] { return test::file_exists(pid_file) && test::read_bytes(pid_file).size() > 1; }));
        const pid_t command = std::stoi(test::read_bytes(pid_file));
        ASSERT_EQ(kill(kelu.pid(), SIGKILL), 0);
        kelu.wait_for_end();
        EXPECT_TRUE(eventually([&] { return test::process_ended(command); })) << c.command << " outlived the program";
        kill(command, SIGKILL);
    }
}

}  // namespace
}  // namespace kelu
