// The key cost: what the settings may ask for, and the cost a sealed header holds.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "console/disk/key_cost.h"
#include "support/env_setting.h"
#include "support/program_run.h"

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
    EXPECT_FALSE(key_cost_refusal({"1", "", ""}));
    EXPECT_FALSE(key_cost_refusal({"", "1", ""}));
#else
    for (const char* name : {"KELU_KDF_OPSLIMIT", "KELU_KDF_MEMLIMIT"}) {
        SCOPED_TRACE(name);
        auto [status, said] = start_kelu_with(name, "1");
        EXPECT_EQ(status, 1);
        EXPECT_NE(said.find(name), std::string::npos) << said;
    }
#endif
    EXPECT_FALSE(key_cost_refusal({"4", "", ""}));
    // Lanes are no cost: fewer than the default stand in any build.
    EXPECT_FALSE(key_cost_refusal({"", "", "1"}));
}

TEST(KeyCost, HeaderCostIsReadFromTheCostFields) {
    std::string header = "KELUSEAL\x02";
    header += std::string("\x05\x00\x00\x00", 4);
    header += std::string("\x00\x00\x00\x20\x01\x00\x00\x00", 8);
    header += '\x07';
    std::optional<KeyCost> cost = header_cost(header);
    ASSERT_TRUE(cost);
    EXPECT_EQ(cost->passes, 5u);
    EXPECT_EQ(cost->memory, 0x120000000ull);
    EXPECT_EQ(cost->lanes, 7u);
    EXPECT_FALSE(header_cost(header.substr(0, 21)));
    // Version 1 has no lanes byte: one lane.
    header[8] = '\x01';
    cost = header_cost(header.substr(0, 21));
    ASSERT_TRUE(cost);
    EXPECT_EQ(cost->passes, 5u);
    EXPECT_EQ(cost->memory, 0x120000000ull);
    EXPECT_EQ(cost->lanes, 1u);
    EXPECT_FALSE(header_cost(header.substr(0, 20)));
    EXPECT_FALSE(header_cost("KELUSEAL\x03" + header.substr(9)));
    EXPECT_FALSE(header_cost("\"aviso\"\r\n\x1a" + header));
}

}  // namespace
}  // namespace kelu
