// The key cost settings as kelu takes them at its start.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/key_costs.h"
#include "support/reading_fixture.h"

namespace kelu {
namespace {

// Runs the built kelu with one setting; gives its exit status and what it wrote on
// its error output.
std::pair<int, std::string> start_kelu_with(const char* name, const char* value) {
    int ends[2];
    if (pipe(ends) != 0) return {-1, ""};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(ends[1], 2);
        close(ends[0]);
        setenv(name, value, 1);
        execl(KELU_BUILD_BIN_DIR "/kelu", "kelu", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[1]);
    std::string said;
    char block[256];
    for (ssize_t got; (got = read(ends[0], block, sizeof block)) > 0;) said.append(block, static_cast<std::size_t>(got));
    close(ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, said};
}

TEST(KeyCost, SettingsThatAreNotWholeNumbersAreRefusedAtTheStart) {
    for (const char* name : {"KELU_KDF_OPSLIMIT", "KELU_KDF_MEMLIMIT", "KELU_KDF_LANES"}) {
        SCOPED_TRACE(name);
        auto [status, said] = start_kelu_with(name, "três");
        EXPECT_EQ(status, 1);
        EXPECT_EQ(said.rfind("kelu: ", 0), 0u) << said;
        EXPECT_NE(said.find(name), std::string::npos) << said;
    }
}

TEST(KeyCost, CostsBelowTheDefaultAreForTheTestBuildOnly) {
#ifdef KELU_FAULT_HOOKS
    EXPECT_FALSE(key_cost_refusal(KdfSettings{"1", "", ""}));
    EXPECT_FALSE(key_cost_refusal(KdfSettings{"", "1", ""}));
#else
    for (const char* name : {"KELU_KDF_OPSLIMIT", "KELU_KDF_MEMLIMIT"}) {
        SCOPED_TRACE(name);
        auto [status, said] = start_kelu_with(name, "1");
        EXPECT_EQ(status, 1);
        EXPECT_NE(said.find(name), std::string::npos) << said;
    }
#endif
    EXPECT_FALSE(key_cost_refusal(KdfSettings{"4", "", ""}));
    // Lanes are no cost: fewer than the default stand in any build.
    EXPECT_FALSE(key_cost_refusal(KdfSettings{"", "", "1"}));
}

}  // namespace
}  // namespace kelu
