// The one table of key costs: what C seals at for the settings, what D accepts, and the
// two at their edges.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "base/key_costs.h"
#include "base/sealed_form.h"

namespace kelu {
namespace {

// Pins the range of key costs from both ends: what sealing_cost makes of three setting strings,
// what key_cost_refusal says of the same strings, and which recorded costs kdf_cost_accepted lets
// through for a format version. A cost is written as passes, bytes of memory and lanes, in that
// order. The constant here is the top of the range, which the sealing side and the opening side
// must share, or C could write a document that D turns away.
constexpr KdfCost dearest{10, 1ull << 30, 64};

// True only for a cost that was granted: a refusal leaves the cost empty, and an empty optional
// equals no KdfCost.
bool costs(const SealingCost& cost, std::uint64_t passes, std::uint64_t memory, std::uint64_t lanes) {
    return cost.cost == KdfCost{passes, memory, lanes} && cost.refusal.empty();
}

TEST(KeyCosts, SealingTakesTheSettingsWithinTheTableAndRefusesAboveIt) {
    // Checked without deriving a key. Lanes are no cost: fewer than the default are taken in any build.
    for (bool cheaper_allowed : {true, false}) {
        SCOPED_TRACE(cheaper_allowed);
        auto cost = [&](const char* passes, const char* memory, const char* lanes) {
            return sealing_cost({passes, memory, lanes}, "C", cheaper_allowed);
        };
        EXPECT_TRUE(costs(cost("", "", ""), 3, 512u << 20, 4));
        EXPECT_TRUE(costs(cost("10", "1073741824", "64"), 10, 1u << 30, 64));
        EXPECT_TRUE(costs(cost("4", "536870912", "1"), 4, 512u << 20, 1));
        // Zero lanes becomes 1 instead of a refusal, whichever way cheaper costs are treated.
        EXPECT_TRUE(costs(cost("", "", "0"), 3, 512u << 20, 1));
        EXPECT_TRUE(costs(cost("007", "", ""), 7, 512u << 20, 4));
        // A letter, a sign or a trailing blank makes a setting no number, and the refusal names
        // the one setting at fault.
        for (auto [passes, memory, lanes, setting] : {
                 std::tuple{"três", "", "", "KELU_KDF_OPSLIMIT"},
                 {"", "-5", "", "KELU_KDF_MEMLIMIT"},
                 {"3 ", "", "", "KELU_KDF_OPSLIMIT"},
                 {"", "", "quatro", "KELU_KDF_LANES"},
             }) {
            SealingCost refused = cost(passes, memory, lanes);
            EXPECT_FALSE(refused.cost);
            EXPECT_EQ(refused.refusal, std::string(setting) + " não é um número inteiro.");
        }
        // One step past each top: 11 against 10 passes, 1073741825 against 1 << 30 bytes, 65
        // against 64 lanes. The long row of nines does not fit in 64 bits; it must still count as
        // too dear and not wrap round to a small number.
        for (auto [passes, memory, lanes, setting] : {
                 std::tuple{"11", "", "", "KELU_KDF_OPSLIMIT"},
                 {"", "1073741825", "", "KELU_KDF_MEMLIMIT"},
                 {"", "", "65", "KELU_KDF_LANES"},
                 {"99999999999999999999999", "", "", "KELU_KDF_OPSLIMIT"},
             }) {
            SealingCost refused = cost(passes, memory, lanes);
            EXPECT_FALSE(refused.cost);
            EXPECT_EQ(refused.refusal, std::string(setting) +
                                           " pede um custo de chave acima do mais alto (10 passagens sobre 1024 "
                                           "MiB, 64 faixas); este C não o aceita.");
        }
    }
    EXPECT_TRUE(costs(sealing_cost({"1", "8192", "1"}, "C", true), 1, 8192, 1));
    // Where cheaper costs are allowed, too little is raised to the least possible: 0 passes
    // becomes 1, and 10 bytes over 2 lanes becomes 2 * 8192 = 16384.
    EXPECT_TRUE(costs(sealing_cost({"0", "10", "2"}, "C", true), 1, 16384, 2));
    // One figure under its default is enough for a refusal; 536870911 is a single byte short of
    // 512 MiB.
    for (auto [passes, memory] : {std::pair{"0", ""}, {"2", ""}, {"", "8192"}, {"3", "536870911"}}) {
        SCOPED_TRACE(std::string(passes) + " " + memory);
        SealingCost refused = sealing_cost({passes, memory, ""}, "C", false);
        EXPECT_FALSE(refused.cost);
        EXPECT_NE(refused.refusal.find(" pede um custo de chave abaixo do padrão (3 passagens sobre 512 MiB); este C "
                                       "não o aceita."),
                  std::string::npos)
            << refused.refusal;
    }
}

TEST(KeyCosts, KeluRefusesAtItsStartWhatCWouldRefuse) {
    EXPECT_EQ(key_cost_refusal({"", "", ""}), std::nullopt);
    EXPECT_EQ(key_cost_refusal({"x", "", ""}), "kelu: KELU_KDF_OPSLIMIT não é um número inteiro.");
    EXPECT_EQ(key_cost_refusal({"", "", "65"}), "kelu: KELU_KDF_LANES pede um custo de chave acima do mais alto (10 "
                                                "passagens sobre 1024 MiB, 64 faixas); este kelu não o aceita.");
    // The test build takes cheaper costs; an installed one would refuse them.
    EXPECT_EQ(key_cost_refusal({"1", "8192", ""}).has_value(), !cheaper_kdf_allowed);
}

TEST(KeyCosts, DAcceptsExactlyWhatCWritesInEveryVersion) {
    EXPECT_EQ(highest_kdf_cost(2), dearest);
    // Version 1 shares the tops for passes and memory but stays at one lane; a version that is not
    // known has no highest cost at all.
    EXPECT_EQ(highest_kdf_cost(1), (KdfCost{10, 1ull << 30, 1}));
    EXPECT_EQ(highest_kdf_cost(3), std::nullopt);
    // The dearest cost C writes is the dearest D accepts.
    EXPECT_TRUE(costs(sealing_cost({"10", "1073741824", "64"}, "C", false), 10, 1u << 30, 64));
    EXPECT_TRUE(kdf_cost_accepted(2, dearest));
    EXPECT_TRUE(kdf_cost_accepted(2, default_kdf_cost));
    EXPECT_TRUE(kdf_cost_accepted(2, {1, 8192, 1}));
    EXPECT_TRUE(kdf_cost_accepted(1, {10, 1ull << 30, 1}));
    // Each row breaks one limit and keeps the others, so a check that goes missing shows under its
    // own trace. In the row with 2 lanes, 16383 bytes is one short of 8192 for each lane.
    struct Case {
        unsigned char version;
        KdfCost cost;
    } refused[] = {
        {2, {11, 8192, 1}},
        {2, {1, (1ull << 30) + 1, 1}},
        {2, {1, 1 << 20, 65}},
        {2, {0, 8192, 1}},
        {2, {1, 8191, 1}},
        {2, {1, 8192, 0}},
        {2, {1, 2 * 8192 - 1, 2}},
        {1, {11, 8192, 1}},
        {1, {1, (1ull << 30) + 1, 1}},
        {1, {1, 1 << 20, 2}},
        {3, {1, 8192, 1}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(std::to_string(c.version) + ": " + std::to_string(c.cost.passes) + " " +
                     std::to_string(c.cost.memory) + " " + std::to_string(c.cost.lanes));
        EXPECT_FALSE(kdf_cost_accepted(c.version, c.cost));
    }
}

}  // namespace
}  // namespace kelu
