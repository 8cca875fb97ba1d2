// The one table of key costs: what C seals at for the settings, what D accepts, and the
// two at their edges.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "base/sealed/key_costs.h"
#include "base/sealed/sealed_form.h"
#include "support/ciphers/cipher_folder.h"
#include "support/ciphers/sealed_forms.h"

namespace kelu {
namespace {

constexpr KdfCost dearest{10, 1ull << 30, 64};

using CipherAtTheEdges = test::CipherFolder;
using test::CipherResult;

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
        EXPECT_TRUE(costs(cost("", "", "0"), 3, 512u << 20, 1));
        EXPECT_TRUE(costs(cost("007", "", ""), 7, 512u << 20, 4));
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
    EXPECT_TRUE(costs(sealing_cost({"0", "10", "2"}, "C", true), 1, 16384, 2));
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
    EXPECT_EQ(highest_kdf_cost(3), dearest);
    EXPECT_EQ(highest_kdf_cost(2), dearest);
    EXPECT_EQ(highest_kdf_cost(1), (KdfCost{10, 1ull << 30, 1}));
    EXPECT_EQ(highest_kdf_cost(4), std::nullopt);
    // The dearest cost C writes is the dearest D accepts.
    EXPECT_TRUE(costs(sealing_cost({"10", "1073741824", "64"}, "C", false), 10, 1u << 30, 64));
    EXPECT_TRUE(kdf_cost_accepted(3, dearest));
    EXPECT_TRUE(kdf_cost_accepted(3, {1, 8192, 1}));
    EXPECT_TRUE(kdf_cost_accepted(2, dearest));
    EXPECT_TRUE(kdf_cost_accepted(2, default_kdf_cost));
    EXPECT_TRUE(kdf_cost_accepted(2, {1, 8192, 1}));
    EXPECT_TRUE(kdf_cost_accepted(1, {10, 1ull << 30, 1}));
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
        {3, {11, 8192, 1}},
        {3, {1, 1 << 20, 65}},
        {4, {1, 8192, 1}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(std::to_string(c.version) + ": " + std::to_string(c.cost.passes) + " " +
                     std::to_string(c.cost.memory) + " " + std::to_string(c.cost.lanes));
        EXPECT_FALSE(kdf_cost_accepted(c.version, c.cost));
    }
}

// The commands themselves at the table's edges: C asked for the dearest passes or lanes
// writes exactly that and D opens it; one more and C refuses, and D takes such a header as
// damaged before it derives any key (it says "arquivo danificado", never "senha errada").
// Memory is at its cheapest here; the dearest memory is the table's, above.
#ifdef KELU_FAULT_HOOKS  // D is given the cheapest seal, which the installed C refuses to make
TEST_F(CipherAtTheEdges, CWritesTheDearestCostDAcceptsAndBothRefuseOneMore) {
    put("plain.txt", "\"texto\"\r\n");
    const KdfCost highest = *highest_kdf_cost(sealed_version);
    struct Case {
        const char* setting;
        std::size_t at;
        int size;
        std::uint64_t dearest;
        std::string memory;  // enough for every lane
    } cases[] = {
        {"KELU_KDF_OPSLIMIT", test::opslimit_at, 4, highest.passes, "8192"},
        {"KELU_KDF_LANES", test::lanes_at, 1, highest.lanes, std::to_string(memory_per_lane * highest.lanes)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        std::filesystem::remove(path("dearer.dir"));
        Env env = cheap;
        env["KELU_KDF_MEMLIMIT"] = c.memory;
        env[c.setting] = std::to_string(c.dearest);
        ASSERT_EQ(run("C", {"-", "plain.txt", "dearest.dir"}, "senha", env).status, 0);
        std::string sealed = get("dearest.dir");
        EXPECT_EQ(test::little_endian(sealed, c.at, c.size), c.dearest);
        CipherResult opened = run("D", {"-", "dearest.dir", "out.txt"}, "senha", cheap);
        EXPECT_EQ(opened.status, 0) << opened.err;

        env[c.setting] = std::to_string(c.dearest + 1);
        CipherResult refused = run("C", {"-", "plain.txt", "dearer.dir"}, "senha", env);
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find("acima do mais alto"), std::string::npos) << refused.err;
        EXPECT_FALSE(std::filesystem::exists(path("dearer.dir")));

        test::set_little_endian(sealed, c.at, c.size, c.dearest + 1);
        // Memory enough for one lane more, so that only the field at its edge is at fault.
        test::set_little_endian(sealed, test::memlimit_at, 8, memory_per_lane * (highest.lanes + 1));
        put("dearer.dir", sealed);
        CipherResult damaged = run("D", {"-", "dearer.dir", "out.txt"}, "senha", cheap);
        EXPECT_EQ(damaged.status, 3);
        EXPECT_EQ(damaged.err, "D: dearer.dir: arquivo danificado: não foi decifrado e fica sem mudança\n");
    }
    // The dearest memory and one byte more, in a header: D refuses only the latter before any key.
    std::string sealed = get("dearest.dir");
    test::set_little_endian(sealed, test::memlimit_at, 8, highest.memory + 1);
    put("dearer.dir", sealed);
    EXPECT_EQ(run("D", {"-", "dearer.dir", "out.txt"}, "senha", cheap).err,
              "D: dearer.dir: arquivo danificado: não foi decifrado e fica sem mudança\n");
}
#endif

}  // namespace
}  // namespace kelu
