// Every test process starts in surroundings of its own, before main and any thread: a
// user namespace whose persistent keyring starts empty, so that the journal keys a run
// makes go with it and never reach the user's real keyrings (nor does a kelu the user
// runs meanwhile add to what the run counts), and a fresh folder whose "tmp" and "home"
// are TMPDIR and HOME for the tests and the programs they start, removed at the end. At
// the end no journal key may be live in the run's keyring.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/keyring/own_keyring.h"

namespace kelu::test {

namespace {

namespace fs = std::filesystem;

class OwnRun {
public:
    OwnRun() {
        const char* base = std::getenv("TMPDIR");
        // "kr" and six letters: a folder name the program's name rules take as typed, as
        // the tests that type a whole path need.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/krXXXXXX";
        const bool root = geteuid() == 0;
        if (!enter_own_keyring(root) || (!root && !drop_namespace_powers()) || !mkdtemp(pattern.data()))
            give_up("no user namespace or folder of its own");
        folder_ = pattern;
        // Others may pass through, as the parts of tests that drop to "nobody" do; its
        // TMPDIR is as open as /tmp.
        const std::string tmp = folder_ + "/tmp", home = folder_ + "/home";
        if (chmod(folder_.c_str(), 0711) != 0 || mkdir(tmp.c_str(), 0700) != 0 || chmod(tmp.c_str(), 01777) != 0 ||
            mkdir(home.c_str(), 0755) != 0 || setenv("TMPDIR", tmp.c_str(), 1) != 0 || setenv("HOME", home.c_str(), 1) != 0)
            give_up("no TMPDIR and HOME of its own");
    }
    ~OwnRun() {
        // Only the process that made it: a forked test child that ends leaves it alone.
        if (getpid() != maker_) return;
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(folder_, ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder_, ignored);
    }
    OwnRun(const OwnRun&) = delete;
    OwnRun& operator=(const OwnRun&) = delete;

private:
    [[noreturn]] static void give_up(const char* what) {
        std::fprintf(stderr, "the tests cannot run here: %s\n", what);
        std::_Exit(1);
    }

    pid_t maker_ = getpid();
    std::string folder_;
};

const OwnRun own_run;

class NoJournalKeyLeft : public ::testing::Environment {
    void TearDown() override { EXPECT_EQ(live_journal_keys(), 0) << "journal keys left live by the run"; }
};

::testing::Environment* const no_journal_key_left = ::testing::AddGlobalTestEnvironment(new NoJournalKeyLeft);

}  // namespace

}  // namespace kelu::test
