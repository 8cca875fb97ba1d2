// The key cost settings as kelu takes them at its start.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/sealed/key_costs.h"
#include "support/ciphers/cipher_run.h"
#include "support/env_setting.h"
#include "support/processes/program_run.h"

namespace kelu {
namespace {

// Runs the built kelu with one setting: its exit status and what it wrote on its error
// output.
std::pair<int, std::string> start_kelu_with(const char* name, const char* value) {
    test::EnvSetting setting(name, value);
    test::ProgramRun run = test::run_program(KELU_BUILD_BIN_DIR "/kelu");
    return {run.status, run.error};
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
        // C refuses to seal so cheaply, and writes nothing (silently, as a filter).
        test::CipherResult sealed = test::run_cipher({.command = "C",
                                                      .arguments = {"--password-fd", "3"},
                                                      .input = "\"texto\"\r\n",
                                                      .descriptor_3 = "senha",
                                                      .settings = test::CipherRun::Settings{{name, "1"}}});
        EXPECT_EQ(sealed.status, 1);
        EXPECT_EQ(sealed.out, "");
    }
#endif
    EXPECT_FALSE(key_cost_refusal(KdfSettings{"4", "", ""}));
    // Lanes are no cost: fewer than the default stand in any build.
    EXPECT_FALSE(key_cost_refusal(KdfSettings{"", "", "1"}));
}

}  // namespace
}  // namespace kelu
