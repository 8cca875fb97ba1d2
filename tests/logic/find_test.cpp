// The search of the folder's documents (kelu --find) on the scripted device, with the
// real C and D at the cheap key cost, or a stand-in D that sleeps and logs its calls: what
// is found and where, in name order, what is passed over and why, another password for
// the documents that did not open, the exit status, and nothing left on disk.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text/cp437.h"
#include "console/console.h"
#include "finding/find_text.h"
#include "support/ciphers/fake_cipher.h"
#include "support/ciphers/real_cipher.h"
#include "support/env_setting.h"
#include "support/files/disk_traces.h"
#include "support/files/file_bytes.h"
#include "support/files/temp_folder.h"
#include "support/screen/console_view.h"
#include "support/screen/reading_fixture.h"
#include "support/screen/scripted_device.h"
#include "support/screen/test_settings.h"

namespace kelu {
namespace {

const std::string first_password = "alfa", second_password = "beta";

// The rows of the screen, trailing blanks removed.
std::vector<std::string> screen_rows(const Screen& screen, int from, int to) {
    std::vector<std::string> rows;
    for (int row = from; row <= to; ++row) {
        std::string out;
        for (int column = 1; column <= Screen::columns; ++column) out += static_cast<char>(screen.cell(row, column).ch);
        rows.push_back(out.substr(0, out.find_last_not_of(' ') + 1));
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

class Find : public ::testing::Test {
protected:
    // The folder: two passwords, both code pages, a damaged one, a plain
    // one, another owner's (when the test runs as root) and a FIFO under x.dir.
    void make_documents() {
        std::vector<std::string> long_document;
        for (int line = 1; line <= 479; ++line) long_document.push_back("linha " + std::to_string(line));
        long_document[2] = "a mae dela";
        long_document[477] = "MAE no fim " + marker;
        test::write_sealed("01.dir", test::quoted_lines(long_document), first_password);
        // Under 860: "Querida mãe", "nada", "MÃE grande".
        test::write_sealed("02.dir", test::quoted_lines({"Querida m\x84" "e", "nada", "M\x8e" "E grande"}),
                           first_password, "860");
        test::write_sealed("03.dir", test::quoted_lines({"outra senha", "mae da outra"}), second_password);
        test::write_bytes("04.dir", "KELUSEAL\x09" + std::string(60, '\0'));
        test::write_bytes("05.dir", test::quoted_lines({"mae plain"}));
        test::write_bytes("06.dir", test::quoted_lines({"mae de outro dono"}));
        if (root) {
            ASSERT_EQ(lchown("06.dir", 65534, 65534), 0);
        }
        test::write_sealed("07.dir", test::quoted_lines({"nada aqui"}), first_password);
        ASSERT_EQ(mkfifo("x.dir", 0600), 0);
        test::write_bytes("leia.txt", test::quoted_lines({"mae fora"}));
        before = folder.names();
        for (const std::string& name : before)
            if (name != "x.dir") states.push_back(test::file_state(name));
    }

    // The rows from 3 on at the next prompt.
    void look_at(std::vector<std::string>& rows) {
        device.look([&] { rows = screen_rows(screen_of(console), 3, 25); });
    }

    void expect_disk_as_before() {
        EXPECT_EQ(folder.names(), before);
        std::vector<test::FileState> now;
        for (const std::string& name : before)
            if (name != "x.dir") now.push_back(test::file_state(name));
        EXPECT_EQ(now, states);
        EXPECT_EQ(test::files_holding(marker, {}, made), std::vector<std::string>{});
    }

    const bool root = geteuid() == 0;
    test::TempFolder folder;
    test::CheapKeys cheap_keys;
    const std::string marker = test::unique_marker();
    const std::filesystem::file_time_type made = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(1);
    std::vector<std::string> before;
    std::vector<test::FileState> states;
    ScriptedDevice device;
    Console console{device, test::cheap_key_settings()};
};

TEST_F(Find, MaeFindsItsFormsInNameOrderThenTheOtherPasswordsDocuments) {
    make_documents();
    std::vector<std::string> first, second;
    device.type("\r");  // an empty text is asked again
    device.type("mae\r");
    device.type(first_password + "\r");
    look_at(first);
    device.type("S");
    device.type(second_password + "\r");
    look_at(second);
    device.type("x");
    EXPECT_EQ(run_find(console), 0);

    std::vector<std::string> expected = {
        "01.dir 3: a mae dela",
        "01.dir 478: MAE no fim " + marker,
        "02.dir 1: Querida mae",
        "02.dir 3: MAE grande",
        "05.dir 1: mae plain",
    };
    if (!root) expected.push_back("06.dir 1: mae de outro dono");
    expected.push_back(root ? "4 documentos pesquisados, 3 com o texto." : "5 documentos pesquisados, 4 com o texto.");
    for (const char* row : {"Não abriram com esta senha:", "  03.dir", "Não cifrados (pesquisados como estão):",
                            "  05.dir"})
        expected.push_back(cp437(row));
    if (!root) expected.push_back("  06.dir");
    expected.push_back("Deixados de lado:");
    expected.push_back(cp437("  04.dir: danificado, pelo cabeçalho"));
    if (root) expected.push_back("  06.dir: de outro dono");
    expected.push_back(cp437("  x.dir: não é um arquivo comum"));
    expected.push_back("");
    expected.push_back("Procurar com outra senha? (S/N)");
    EXPECT_EQ(first, expected);

    EXPECT_EQ(second, (std::vector<std::string>{"03.dir 2: mae da outra", "1 documentos pesquisados, 1 com o texto.",
                                                "", "Pressione uma tecla para terminar."}));
    expect_disk_as_before();
}

TEST_F(Find, NothingFoundIsOneAndNoDocumentOpeningIsTwo) {
    make_documents();
    struct Case {
        std::string text, password;
        int status;
        bool message;
    } cases[] = {
        {"zebra", first_password, 1, false},
        {"mae", "errada", 2, true},  // a plain document matches, but no sealed one opened
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " " + c.password);
        ScriptedDevice device;
        Console console(device, test::cheap_key_settings());
        std::vector<std::string> rows;
        device.type(c.text + "\r");
        device.type(c.password + "\r");
        device.look([&] { rows = screen_rows(screen_of(console), 3, 25); });
        device.type("N");
        device.type("x");
        EXPECT_EQ(run_find(console), c.status);
        const bool said = std::find(rows.begin(), rows.end(), "Nenhum documento abriu com esta senha") != rows.end();
        EXPECT_EQ(said, c.message);
    }
    expect_disk_as_before();
}

// A document that is no longer this user's regular file when its turn comes is named as
// not searched, and the search still ends.
TEST_F(Find, ADocumentChangedBeforeItsTurnIsNamedNotSearched) {
    test::write_sealed("01.dir", test::quoted_lines({"a mae"}), first_password);
    test::write_sealed("03.dir", test::quoted_lines({"mae da outra"}), second_password);
    std::vector<std::string> rows;
    device.type("mae\r");
    device.type(first_password + "\r");
    device.look([] { std::filesystem::remove("03.dir"); });
    device.type("S");
    device.type(second_password + "\r");
    look_at(rows);
    device.type("x");
    EXPECT_EQ(run_find(console), 2);
    EXPECT_EQ(rows, (std::vector<std::string>{"0 documentos pesquisados, 0 com o texto.",
                                              cp437("Não pesquisados (o D falhou ou o arquivo mudou):"), "  03.dir",
                                              "", "Pressione uma tecla para terminar."}));
}

// Blanks after a document's last line end it, as they end the viewer's reading: its
// lines before them are searched, and so are the other documents.
TEST_F(Find, BlanksAfterTheLastLineEndTheDocument) {
    test::write_sealed("a.dir", test::quoted_lines({"nada", "mae a"}) + "  ", first_password);
    test::write_bytes("b.dir", test::quoted_lines({"mae b"}) + " ");
    test::write_sealed("c.dir", test::quoted_lines({"mae c"}), first_password);
    std::vector<std::string> rows;
    device.type("mae\r");
    device.type(first_password + "\r");
    look_at(rows);
    device.type("x");
    EXPECT_EQ(run_find(console), 0);
    EXPECT_EQ(rows, (std::vector<std::string>{"a.dir 2: mae a", "b.dir 1: mae b", "c.dir 1: mae c",
                                              "3 documentos pesquisados, 3 com o texto.",
                                              cp437("Não cifrados (pesquisados como estão):"), "  b.dir", "",
                                              "Pressione uma tecla para terminar."}));
}

// A line too long for the run's text store leaves its document not searched, with none of
// its lines shown, and the search goes on to the others.
TEST_F(Find, ALineTooLongForTheStoreLeavesItsDocumentNotSearched) {
    Settings settings = test::cheap_key_settings();
    settings.string_space = "4000";
    Console small{device, settings};
    test::write_sealed("a.dir", test::quoted_lines({"mae a", std::string(5000, 'x'), "mae a depois"}),
                       first_password);
    test::write_sealed("b.dir", test::quoted_lines({"nada", "mae b"}), first_password);
    std::vector<std::string> rows;
    device.type("mae\r");
    device.type(first_password + "\r");
    device.look([&] { rows = screen_rows(screen_of(small), 3, 25); });
    device.type("x");
    EXPECT_EQ(run_find(small), 2);
    EXPECT_EQ(rows, (std::vector<std::string>{"b.dir 2: mae b", "1 documentos pesquisados, 1 com o texto.",
                                              cp437("Não pesquisados (o D falhou ou o arquivo mudou):"), "  a.dir",
                                              "", "Pressione uma tecla para terminar."}));
}

// A stand-in D: the first line of its input says how long it sleeps and what it is called
// in its log; "once" fails the first time, "always" every time.
const std::string sleeping_d = R"(pw=$(cat <&3)
input=$(cat)
tag=$(printf '%s\n' "$input" | head -n 1 | tr -d '"\r')
name=${tag% *}; seconds=${tag#* }
echo "start $name" >> D.log
sleep "$seconds"
echo "end $name" >> D.log
if [ "$name" = always ]; then exit 1; fi
if [ "$name" = once ] && [ ! -e once.seen ]; then : > once.seen; exit 1; fi
printf '%s' "$input"
exit 0)";

TEST_F(Find, MatchesComeInNameOrderWhateverOrderDEnds) {
    test::write_fake_cipher("D", sleeping_d);
    test::write_bytes("a.dir", test::quoted_lines({"slow 0.9", "mae a"}));
    test::write_bytes("b.dir", test::quoted_lines({"quick 0.1", "mae b"}));
    test::write_bytes("c.dir", test::quoted_lines({"once 0.1", "mae c"}));
    test::write_bytes("d.dir", test::quoted_lines({"always 0.1", "mae d"}));
    std::vector<std::string> rows;
    device.type("mae\r");
    device.type("senha\r");
    device.look([&] { rows = screen_rows(screen_of(console), 3, 25); });
    device.type("x");
    EXPECT_EQ(run_find(console), 2);  // d.dir was not searched
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 4),
              (std::vector<std::string>{"a.dir 2: mae a", "b.dir 2: mae b", "c.dir 2: mae c",
                                        "3 documentos pesquisados, 3 com o texto."}));
    EXPECT_NE(std::find(rows.begin(), rows.end(), cp437("Não pesquisados (o D falhou ou o arquivo mudou):")), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "  d.dir"), rows.end());

    const std::vector<std::string> log = test::logged_calls("D");
    auto at = [&](const std::string& line, std::size_t from = 0) {
        return std::find(log.begin() + static_cast<std::ptrdiff_t>(from), log.end(), line) - log.begin();
    };
    // Several ran at once: the quick one ended while the slow one slept.
    EXPECT_LT(at("end quick"), at("end slow"));
    // Each that failed ran once more, alone: after every other had ended.
    for (const std::string name : {"once", "always"}) {
        const auto again = static_cast<std::size_t>(at("start " + name, at("start " + name) + 1));
        ASSERT_LT(again, log.size()) << name;
        for (const char* other : {"end slow", "end quick"}) EXPECT_LT(static_cast<std::size_t>(at(other)), again);
    }
    EXPECT_EQ(std::count(log.begin(), log.end(), "start slow"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "start always"), 2);
}

}  // namespace
}  // namespace kelu
