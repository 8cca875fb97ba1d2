// The life of one document (write it, open it and return, open it and print it) with
// the process killed by SIGKILL at each file operation in turn, the cipher commands'
// own included: after every kill the document is still whole on disk, plain or sealed,
// under its own name or the temporary one. Only while it is first typed may less of it
// be there, and then only its first bytes. No lock outlives the killed run, and the
// next open leaves no plain text anywhere but under the document's own names.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/fault_hook.h"
#include "console/console.h"
#include "console/disk/document_locks.h"
#include "main_screen/main_loop.h"
#include "support/env_setting.h"
#include "support/run_until_script_ends.h"
#include "support/scripted_device.h"
#include "support/sealed_check.h"
#include "support/temp_folder.h"
#include "support/test_settings.h"

namespace kelu {
namespace {

namespace fs = std::filesystem;
using test::Holding;

const std::string password = "duas senhas";

// Three lines of 200 characters: the 512-byte buffer goes to the disk once before the
// close, so that a kill can leave half the document written.
std::vector<std::string> typed_lines() {
    std::vector<std::string> lines;
    for (char mark : {'a', 'b', 'c'}) lines.push_back("linha " + std::string(194, mark));
    return lines;
}

std::string plain_form() {
    std::string plain;
    for (const std::string& line : typed_lines()) plain += "\"" + line + "\"\r\n";
    return plain;
}

// The whole flow, as the user types it.
void script(ScriptedDevice& device) {
    device.type("N");
    device.type("doc\r");
    for (const std::string& line : typed_lines()) device.type(line + "\r");
    device.type("*PH*\r");
    device.type(password + "\r");
    device.type(password + "\r");  // the confirmation
    device.type("A");  // ends the final pause and opens
    device.type("doc\r");
    device.type(password + "\r");
    device.type("R");
    device.type("A");
    device.type("doc\r");
    device.type(password + "\r");
    device.type("I");
    device.type("A");
    device.type("\r");
}

// The next run after a kill: it opens the document and returns.
void open_again(ScriptedDevice& device) {
    device.set_interactive(false);
    device.type("A");
    device.type("doc\r");
    device.type(password + "\r");
    device.type("R");
}

// Starts one run of a script in a child process, in a folder of its own, killed at the
// operations kill_at lists ("5", or "5,9"); "0" only counts. The child ends with the program's exit status, or 0 when the script ran
// out with the program waiting for the next key.
pid_t start_flow(const fs::path& folder, const std::string& kill_at, void (*script)(ScriptedDevice&) = script) {
    fs::create_directories(folder);
    pid_t pid = fork();
    if (pid != 0) return pid;
    alarm(60);  // a hung run ends the child, not the test
    if (chdir(folder.c_str()) != 0) _exit(100);
    setenv("KELU_FAULT_KILL_AT", kill_at.c_str(), 1);
    setenv("KELU_FAULT_COUNTER", (folder.string() + ".ops").c_str(), 1);
    read_fault_setting();
    int status = 101;
    try {
        ScriptedDevice device;
        script(device);
        Settings settings = test::cheap_key_settings();
        settings.printer = folder.string() + ".printer";
        Console console(device, settings);
        status = test::run_until_script_ends(console).value_or(0);
    } catch (...) {
    }
    _exit(status);
}

int wait_for(pid_t pid) {
    int status = -1;
    if (pid > 0) waitpid(pid, &status, 0);
    return status;
}

// One run of the flow killed at some operations.
struct Kill {
    fs::path folder;
    std::string at;
    std::string described;
    bool while_typed;  // the first kill came while the document was still being typed
};

// Runs them all at once; gives their wait statuses in order.
std::vector<int> run_all(const std::vector<Kill>& kills) {
    std::vector<pid_t> children;
    for (const Kill& kill : kills) children.push_back(start_flow(kill.folder, kill.at));
    std::vector<int> statuses;
    for (pid_t child : children) statuses.push_back(wait_for(child));
    return statuses;
}

std::string operations_of(const fs::path& folder) {
    return test::file_bytes(folder.string() + ".ops").value_or("");
}

class CrashAtEveryStep : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef KELU_FAULT_HOOKS
        GTEST_SKIP() << "built without the fault hook (KELU_FAULT_HOOKS)";
#endif
    }

    fs::path run_folder(std::size_t kill_at) const { return fs::path(top.path()) / ("run" + std::to_string(kill_at)); }

    // What doc.dir and doc.tmp hold after a run, with the run's description.
    struct Outcome {
        Holding document;
        Holding temporary;
        std::string described;
    };
    Outcome look(const fs::path& folder) const {
        Outcome outcome;
        outcome.document = test::holding_of((folder / "doc.dir").string(), plain, password, top.path());
        outcome.temporary = test::holding_of((folder / "doc.tmp").string(), plain, password, top.path());
        outcome.described = std::string("doc.dir ") + test::holding_name(outcome.document) + ", doc.tmp " +
                            test::holding_name(outcome.temporary);
        return outcome;
    }

    test::CheapKeys cheap_keys;
    test::TempFolder top;
    const std::string plain = plain_form();
};

bool whole(Holding holding) { return holding == Holding::plain || holding == Holding::sealed; }

TEST_F(CrashAtEveryStep, DocumentSurvivesAKillAtEveryFileOperation) {
    // The run without a kill: its operations, and the document sealed at the end.
    fs::path counted = run_folder(0);
    int status = wait_for(start_flow(counted, "0"));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string operations = operations_of(counted);
    Outcome end = look(counted);
    ASSERT_EQ(end.document, Holding::sealed) << end.described;
    ASSERT_EQ(end.temporary, Holding::absent);
    // Each kind is met: opens, writes, closes, renames, deletes, commands, printed lines.
    for (char kind : std::string("owcrdfsp"))
        ASSERT_NE(operations.find(kind), std::string::npos) << kind << " in " << operations;

    // Until file 1 is closed the document is still being typed.
    const std::size_t typed_until = operations.find('c') + 1;

    // All the kills at once, each in its own folder.
    const std::size_t count = operations.size();
    std::vector<Kill> kills;
    for (std::size_t n = 1; n <= count; ++n)
        kills.push_back({run_folder(n), std::to_string(n), "killed at operation " + std::to_string(n) + " ('" +
                                                               operations[n - 1] + "') of " + operations,
                         n <= typed_until});
    std::vector<int> statuses = run_all(kills);

    std::vector<Kill> second_kills;
    for (std::size_t n = 1; n <= count; ++n) {
        SCOPED_TRACE(kills[n - 1].described);
        const int child = statuses[n - 1];
        const std::string done = operations_of(run_folder(n));
        // The same operations led up to the kill.
        EXPECT_EQ(done.substr(0, n), operations.substr(0, n));
        if (WIFSIGNALED(child)) {
            EXPECT_EQ(WTERMSIG(child), SIGKILL);
            EXPECT_EQ(done.size(), n);
        } else {
            // A cipher command was killed: the program saw it fail, and said so. On its
            // way out (the put-back, the reseal) it is killed in turn at each operation.
            EXPECT_TRUE(WIFEXITED(child) && WEXITSTATUS(child) == 1) << "status " << child;
            for (std::size_t m = n + 1; m <= done.size(); ++m) {
                std::string name = std::to_string(n) + "," + std::to_string(m);
                second_kills.push_back({fs::path(top.path()) / ("run" + name), name,
                                        kills[n - 1].described + ", then at " + std::to_string(m) + " ('" +
                                            done[m - 1] + "') of " + done,
                                        n <= typed_until});
            }
        }
    }
    ASSERT_FALSE(second_kills.empty());
    for (int child : run_all(second_kills)) EXPECT_TRUE(WIFSIGNALED(child) || WIFEXITED(child)) << child;
    kills.insert(kills.end(), second_kills.begin(), second_kills.end());

    for (const Kill& kill : kills) {
        SCOPED_TRACE(kill.described);
        // The lock died with the run.
        {
            DocumentLocks locks;
            EXPECT_NO_THROW(locks.take(kill.folder.string(), "/DOC.DIR", FileAction::rename));
        }
        Outcome after = look(kill.folder);
        if (kill.while_typed) {
            for (Holding holding : {after.document, after.temporary})
                EXPECT_TRUE(holding == Holding::absent || holding == Holding::plain ||
                            holding == Holding::plain_beginning)
                    << after.described;
        } else {
            EXPECT_TRUE(whole(after.document) || whole(after.temporary)) << after.described;
            for (Holding holding : {after.document, after.temporary})
                EXPECT_TRUE(holding == Holding::absent || whole(holding)) << after.described;
        }
    }

    // The next open, after each kill, takes up what the kill left: nothing but the
    // document's own names and the lock file remain.
    std::vector<pid_t> children;
    for (const Kill& kill : kills) children.push_back(start_flow(kill.folder, "-1", open_again));
    for (pid_t child : children) wait_for(child);
    for (const Kill& kill : kills) {
        SCOPED_TRACE("opened again after it was " + kill.described);
        for (const fs::directory_entry& entry : fs::directory_iterator(kill.folder)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "doc.dir" || name == "doc.tmp" || name == ".kelu.lock") << name;
        }
        // Sealed under its own name again; or, when the kill left it under the temporary
        // name alone, still there whole (the open found no document).
        Outcome after = look(kill.folder);
        if (!kill.while_typed) {
            EXPECT_TRUE((after.document == Holding::sealed && after.temporary == Holding::absent) ||
                        (after.document == Holding::absent && whole(after.temporary)))
                << after.described;
        }
    }
}

TEST_F(CrashAtEveryStep, EveryRenameAndDeleteIsFollowedByASyncOfItsFolder) {
    fs::path counted = run_folder(0);
    ASSERT_EQ(wait_for(start_flow(counted, "0")), 0);
    const std::string operations = operations_of(counted);
    ASSERT_NE(operations.find('r'), std::string::npos);
    for (std::size_t k = 0; k < operations.size(); ++k)
        if (operations[k] == 'r' || operations[k] == 'd') {
            EXPECT_TRUE(k + 1 < operations.size() && operations[k + 1] == 'f')
                << "operation " << k + 1 << " of " << operations;
        }
}

}  // namespace
}  // namespace kelu
