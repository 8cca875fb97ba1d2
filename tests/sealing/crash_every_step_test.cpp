// The real program on a pseudo-terminal, killed with SIGKILL at every file operation and
// command start of a whole run (the fault hook counts them, then kills at each in turn):
// writing a new document over an old one of that name, and opening, viewing, printing
// and leaving one. After every kill the document is the old one byte for byte or the new
// one whole, no line of either text lies in any file of the folder, the temporary
// folders or a home (the printer's destination aside), and its lock can be taken again.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/os/fault_hook.h"
#include "console/console.h"
#include "console/sealing/journal/journal.h"
#include "console/system/folders/folder.h"
#include "support/ciphers/real_cipher.h"
#include "support/env_setting.h"
#include "support/files/disk_traces.h"
#include "support/files/file_bytes.h"
#include "support/files/temp_folder.h"
#include "support/keyring/journal_keys.h"
#include "support/keyring/own_keyring.h"
#include "support/processes/pty_program.h"
#include "support/processes/pty_steps.h"
#include "support/screen/scripted_device.h"
#include "support/screen/test_settings.h"

namespace kelu {
namespace {

namespace fs = std::filesystem;

const std::string password = "pw";

// Waits for the text; false when the program ended or shows its fatal report instead
// (a cipher command killed).
bool next(test::PtyProgram& kelu, const std::string& text) { return kelu.wait_for_any({text, "Hit any key"}) == 0; }

struct Script {
    const char* what;
    // The keys of a whole run, each typed once the text before it has come.
    std::function<void(test::PtyProgram&)> run;
    bool writes;  // the document may end as the new one
};

class CrashEveryStep : public ::testing::Test {
protected:
    CrashEveryStep() {
        // Lines of one length: "linha01-", "linha02-" and so on.
        for (int i = 1; i <= 12; ++i)
            lines.push_back("linha" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "-" + new_marker + "-a-b-c-d-e-f-g-h-i-j");
        old_plain = "\"" + old_marker + "\"\r\n\"a segunda linha\"\r\n";
        old_sealed = test::sealed_by_c(old_plain, password);
    }
    ~CrashEveryStep() override { test::forget_every_journal_key(); }

    std::string new_plain() const {
        std::string plain;
        for (const std::string& line : lines) plain += "\"" + line + "\"\r\n";
        return plain;
    }

    // Runs the script with the kill at the operation (0: none), until the program is gone.
    void run_killed_at(const Script& script, int kill_at) {
        fs::remove(counter_path);  // each run counts from its own first operation
        test::EnvSetting kill_setting{"KELU_FAULT_KILL_AT", std::to_string(kill_at)};
        test::EnvSetting counter{"KELU_FAULT_COUNTER", counter_path};
        run_started = fs::file_time_type::clock::now() - std::chrono::seconds(1);
        test::PtyProgram kelu(KELU_BUILD_BIN_DIR "/kelu");
        script.run(kelu);
        test::type_until_it_ends(kelu);
        if (!kelu.wait_for_end()) {
            kill(kelu.pid(), SIGKILL);
            kelu.wait_for_end();
        }
    }

    void expect_whole_and_hidden(const Script& script, int kill_at) {
        SCOPED_TRACE("killed at operation " + std::to_string(kill_at));
        const std::string bytes = folder.read("doc.dir");
        bool old_one = bytes == old_sealed;
        bool new_one = script.writes && test::run_cipher("D", password, bytes).output == new_plain();
        EXPECT_TRUE(old_one || new_one) << "neither the old document nor the new one";
        // Both markers begin with this process's own mark: one look finds either.
        const std::string either = old_marker.substr(0, old_marker.find('X') + 1);
        EXPECT_EQ(test::files_holding(either, {folder.path("printed")}, run_started), std::vector<std::string>{});
        // A journal left by the kill gives back typed lines, in order, and nothing else.
        if (folder.exists(".doc.dir.journal")) {
            ScriptedDevice device;
            Console console(device, test::test_settings());
            console.open_for_writing("doc.dir", 1);
            LockedLines back = console.journaled_lines();
            ASSERT_LE(back.size(), lines.size());
            for (std::size_t i = 0; i < back.size(); ++i) EXPECT_EQ(std::string_view(back[i]), lines[i]);
            journaled_most = std::max(journaled_most, back.size());
            journaled_last = back.size();
        }
        else {
            journaled_last = 0;
        }
        // No claim outlives the killed run.
        Folder here;
        ASSERT_TRUE(here.open("."));
        Journal claim(here, "doc.dir", JournalIdentity{here.identity(), getuid(), "DOC.DIR", 437, this_machine_place()});
        EXPECT_EQ(claim.claim_to_hold(), Journal::Hold::held);
    }

    // Back to the old document alone for the next run. A killed run may leave a key whose
    // journal never took its name: the run's keyring is its own, and every key there goes.
    void start_again() {
        test::forget_every_journal_key();
        for (const std::string& name : folder.names())
            if (name != "doc.dir") fs::remove(name);
        test::write_bytes("doc.dir", old_sealed);
    }

    void kill_at_every_step(const Script& script) {
        start_again();
        run_killed_at(script, 0);
        expect_whole_and_hidden(script, 0);
        const int operations = static_cast<int>(test::read_bytes(counter_path).size());
        ASSERT_GT(operations, 3);
        for (int kill_at = 1; kill_at <= operations; ++kill_at) {
            start_again();
            run_killed_at(script, kill_at);
            expect_whole_and_hidden(script, kill_at);
        }
        // Some kill came after the journal took its first block, and that block came back.
        if (script.writes) {
            EXPECT_GE(journaled_most, 9u);
        }
    }

    test::CheapKeys cheap_keys;
    test::TempFolder folder;
    test::TempFolder counter_folder{test::TempFolder::aside};
    const std::string counter_path = counter_folder.path("operations");
    const std::string old_marker = test::unique_marker();
    const std::string new_marker = test::unique_marker();
    std::vector<std::string> lines;
    std::string old_plain, old_sealed;
    fs::file_time_type run_started;
    std::size_t journaled_most = 0;
    std::size_t journaled_last = 0;  // the lines the last look at a journal gave back

    // N over the old document: the name, both notices passed with a key, the lines (the
    // journal takes a block after the tenth), the end mark, the password twice, a key;
    // or, given a line, a SIGKILL once that line is typed.
    void write_over(test::PtyProgram& kelu, std::size_t kill_after_line = 0) {
        if (!next(kelu, "Sem T")) return;
        kelu.type("N");
        if (!next(kelu, "Digite o nome")) return;
        kelu.type("doc\r");
        if (!next(kelu, "OBS")) return;
        kelu.type(" ");
        if (!next(kelu, "*PH*")) return;
        kelu.type(" ");
        // Keys typed before the frame waits for line 1 are taken for the notices' blanks:
        // the lines wait until it is drawn.
        kelu.read_for(300);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            kelu.type(lines[i] + "\r");
            if (!next(kelu, lines[i].substr(0, lines[i].find("-a-")))) return;
            if (i + 1 == kill_after_line) {
                kelu.read_for(100);  // the line's Enter taken
                kill(kelu.pid(), SIGKILL);
                return;
            }
        }
        kelu.type("*PH*\r");
        if (!next(kelu, "Digite a senha")) return;
        kelu.type(password + "\r");
        if (!next(kelu, "Confirme a senha")) return;
        kelu.type(password + "\r");
        if (!next(kelu, "Pressione qualquer tecla")) return;
        kelu.type("x");
        if (!next(kelu, "Sem T")) return;
        kelu.type("r");
        if (!next(kelu, "Tchau")) return;
        kelu.type("x");  // past the farewell's pause
    }
};

TEST_F(CrashEveryStep, WritingOverAnOldDocument) {
    kill_at_every_step({"writing", [this](test::PtyProgram& kelu) { write_over(kelu); }, true});
}

// Killed after each line: every line in a block the journal took comes back, whole and
// in order, and nothing else does.
TEST_F(CrashEveryStep, WritingKilledAfterEveryLine) {
    const std::size_t line_bytes = lines[0].size() + 4;  // every line's, with its quotes and CR LF
    for (std::size_t typed = 1; typed <= lines.size(); ++typed) {
        SCOPED_TRACE(std::to_string(typed) + " lines typed");
        start_again();
        run_killed_at({"writing", [&](test::PtyProgram& kelu) { write_over(kelu, typed); }, true}, 0);
        expect_whole_and_hidden({"writing", nullptr, true}, 0);
        // A block goes out when 512 bytes are full and another comes.
        const std::size_t written_out = (typed * line_bytes - 1) / 512 * 512;
        EXPECT_EQ(journaled_last, written_out / line_bytes);
    }
}

// A, the name and the password, the page shown, a print to a file, and the way out.
TEST_F(CrashEveryStep, OpeningViewingPrintingAndLeaving) {
    test::EnvSetting printer{"KELU_PRINTER", folder.path("printed")};
    kill_at_every_step({"reading", [](test::PtyProgram& kelu) {
                            if (!next(kelu, "Sem T")) return;
                            kelu.type("A");
                            if (!next(kelu, "Nome do arquivo")) return;
                            kelu.type("doc\r");
                            if (!next(kelu, "Digite a senha")) return;
                            kelu.type(password + "\r");
                            if (!next(kelu, "Retornar")) return;
                            kelu.type("I");
                            if (!next(kelu, "o KELU vai imprimir")) return;
                            kelu.type("A");
                            if (!next(kelu, "OK - Pressione")) return;
                            kelu.type("\r");  // the prompt is an answer, ended by Enter
                            if (!next(kelu, "Sem T")) return;
                            kelu.type("r");
                            if (!next(kelu, "Tchau")) return;
                            kelu.type("x");  // past the farewell's pause
                        },
                        false});
}


// A kill at every file operation of a journal's take-up (the fresh journal made and
// claimed, the old one's lines sealed into it, synced, renamed over the old one, the
// folder synced): the next run takes the same lines up. In a keyring of its own, so that
// the keys a killed run had no time to take away stay out of the user's.
TEST(CrashEveryStepOfTheTakeUp, TheLinesComeBackAfterEachKill) {
    test::TempFolder folder;
    std::vector<std::string> lines;
    for (int k = 1; k <= 14; ++k) lines.push_back("linha " + std::to_string(k) + " " + std::string(50, 'a' + k));
    auto body = [&] {
        if (!test::enter_own_keyring()) _exit(3);
        {
            ScriptedDevice device;
            Console console(device, test::test_settings());
            console.open_for_writing("doc.dir", 1);
            for (const std::string& line : lines) console.write_file_line(1, line);
            try {
                console.end_program();
            } catch (const ProgramEnd&) {
            }
        }
        const std::string counter = folder.path("ops");
        auto take_up_killed_at = [&](int kill_at) {
            std::remove(counter.c_str());
            const pid_t child = fork();
            if (child == 0) {
                setenv("KELU_FAULT_KILL_AT", std::to_string(kill_at).c_str(), 1);
                setenv("KELU_FAULT_COUNTER", counter.c_str(), 1);
                read_fault_setting();
                ScriptedDevice device;
                Console console(device, test::test_settings());
                console.open_for_writing("doc.dir", 1);
                _exit(0);
            }
            int status = 0;
            waitpid(child, &status, 0);
            return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        };
        take_up_killed_at(0);
        const int operations = static_cast<int>(test::read_bytes(counter).size());
        if (operations < 5) _exit(4);
        for (int kill_at = 1; kill_at <= operations; ++kill_at) {
            if (!take_up_killed_at(kill_at)) _exit(5);
            ScriptedDevice device;
            Console console(device, test::test_settings());
            console.open_for_writing("doc.dir", 1);
            const LockedLines back = console.journaled_lines();
            if (std::vector<std::string>(back.begin(), back.end()) != lines) _exit(10 + kill_at);
            try {
                console.end_program();
            } catch (const ProgramEnd&) {
            }
        }
        _exit(0);
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kelu
