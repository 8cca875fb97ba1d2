// The listing menu with listing files of the test in the current folder, and the
// shipped list.bat and list2.bat run by the shell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/model/keys/key_decoder.h"
#include "listing/listing_menu.h"
#include "main_screen/main_loop.h"
#include "support/files/temp_folder.h"
#include "support/processes/run_until_script_ends.h"
#include "support/screen/console_view.h"
#include "support/screen/screen_log_device.h"
#include "support/screen/screen_probe.h"

namespace kelu {
namespace {

using test::cells_coloured;
using test::colours_at;
using test::row_text;
using test::row_trimmed;

// Each fake prints a marker and keeps a log of its runs.
constexpr const char* fake_list = "echo MARCA-UM\necho run >> list.log\n";
constexpr const char* fake_list2 = "echo MARCA-DOIS\necho run >> list2.log\n";

int runs(const test::TempFolder& folder, const std::string& log) {
    std::string text = folder.read(log);
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class ListingMenu : public ::testing::Test {
protected:
    ListingMenu() {
        folder.write("list.bat", fake_list, 0755);
        folder.write("list2.bat", fake_list2, 0755);
        console.set_colors(15, 1);  // as the open command leaves them
    }

    // Runs the menu until it returns (true) or the script runs out (false).
    bool run() {
        return test::returns_before_script_ends([&] { listing_menu(console, state); });
    }

    // The menu as drawn, standing on a screen cleared in the given background.
    static void expect_menu(const Screen& screen, int background) {
        EXPECT_EQ(row_trimmed(screen, 2), "                    Escolha como você quer listar:");
        EXPECT_EQ(row_text(screen, 5, 5, 37), "1) Listar no diretório presente  ");
        EXPECT_EQ(row_text(screen, 6, 5, 37), "2) Listar em todo o Disco Rígido ");
        EXPECT_EQ(row_text(screen, 7, 5, 37), "3) Retornar ao KELU.             ");
        EXPECT_TRUE(cells_coloured(screen, 2, 20, 50, 15, 0));
        for (int row : {5, 6, 7}) EXPECT_TRUE(cells_coloured(screen, row, 5, 37, 15, 0)) << row;
        EXPECT_EQ(screen.cell(5, 4).bg, background);
        EXPECT_EQ(screen.cell(5, 38).bg, background);
        for (int row : {1, 8, 24, 25})
            EXPECT_TRUE(cells_coloured(screen, row, 1, 80, screen.cell(row, 1).fg, background)) << row;
        for (int row : {1, 3, 4, 8, 25}) EXPECT_EQ(row_trimmed(screen, row), "") << row;
    }

    test::TempFolder folder;
    test::ScreenLogDevice device;
    Console console{device};
    ProgramState state{console.store()};
};

TEST_F(ListingMenu, StandsOnBlueAndIgnoresEveryOtherKey) {
    device.type("x");
    device.type("\r");
    device.press(Text{'\0', ';'});  // F1
    device.type("40 ");
    EXPECT_FALSE(run());
    expect_menu(screen_of(console), 1);
    EXPECT_FALSE(folder.exists("list.log"));
    EXPECT_FALSE(folder.exists("list2.log"));
}

// Alt with a choice key, as the terminal sends it (Esc and the key), gives no character.
TEST_F(ListingMenu, AltWithAChoiceKeyIsDropped) {
    for (char32_t digit : {U'3', U'1', U'2'})
        for (const Text& key : decode_keys(std::vector<TerminalInput>{{false, 27}, {false, digit}})) device.press(key);
    EXPECT_FALSE(run());
    expect_menu(screen_of(console), 1);
    EXPECT_FALSE(folder.exists("list.log"));
    EXPECT_FALSE(folder.exists("list2.log"));
}

TEST_F(ListingMenu, ChoiceOneListsBelowTheMenuAndWaitsForAKey) {
    device.type("1");
    EXPECT_FALSE(run());  // at the pause after list.bat
    const Screen& listed = screen_of(console);
    EXPECT_EQ(listed.cell(5, 5).ch, '1');
    EXPECT_EQ(colours_at(listed, 5, 5), "4 on 2");
    EXPECT_EQ(row_text(listed, 5, 6, 37), ") Listar no diretório presente  ");
    // Over the second choice, which keeps the rest of its row.
    EXPECT_EQ(row_text(listed, 6, 1, 12), "MARCA-UMista");
    EXPECT_EQ(runs(folder, "list.log"), 1);
}

TEST_F(ListingMenu, KeyAfterTheListingRedrawsTheMenuOnGreen) {
    device.type("1");
    device.type("x");  // ends the pause, then is dropped by the menu
    EXPECT_FALSE(run());
    expect_menu(screen_of(console), 2);
    EXPECT_EQ(runs(folder, "list.log"), 1);
}

TEST_F(ListingMenu, OneAsTheKeyAfterTheListingRunsItAgain) {
    device.type("1");
    device.type("1");
    EXPECT_FALSE(run());
    EXPECT_EQ(runs(folder, "list.log"), 2);
    EXPECT_EQ(row_text(screen_of(console), 6, 1, 8), "MARCA-UM");
}

TEST_F(ListingMenu, ChoiceTwoRedrawsTheMenuAtOnce) {
    device.type("2");
    EXPECT_FALSE(run());
    EXPECT_EQ(runs(folder, "list2.log"), 1);
    expect_menu(screen_of(console), 2);
}

TEST_F(ListingMenu, ChoiceThreeReturnsInWhiteOnBlack) {
    device.type("1");
    device.type("3");
    EXPECT_TRUE(run());
    EXPECT_EQ(screen_of(console).foreground(), 15);
    EXPECT_EQ(screen_of(console).background(), 0);
    EXPECT_EQ(runs(folder, "list.log"), 1);
}

// Ctrl+Break that comes with the choice key is acted on before the choice is shown
// or its listing file runs.
TEST_F(ListingMenu, BreakWithTheChoiceKeyRunsNothing) {
    for (const char* choice : {"1", "2"}) {
        test::ScreenLogDevice breaking;
        Console breaking_console(breaking);
        ProgramState breaking_state(breaking_console.store());
        breaking.type_ahead(choice);
        breaking.break_at(Millis(0));
        try {
            listing_menu(breaking_console, breaking_state);
            ADD_FAILURE() << choice << ": the menu returned";
        } catch (const KeluError& error) {
            EXPECT_TRUE(error.is_break()) << choice;
        }
        EXPECT_FALSE(folder.exists("list.log")) << choice;
        EXPECT_FALSE(folder.exists("list2.log")) << choice;
        for (int row : {5, 6}) EXPECT_EQ(colours_at(screen_of(breaking_console), row, 5), "15 on 0") << choice;
    }
}

// From the open command's DIR answer, and back to the main screen with "3".
TEST_F(ListingMenu, ReachedByDirAndLeftToTheMainScreen) {
    device.type("A");
    device.type("dir\r");
    device.type("1");
    device.type("3");
    test::run_until_script_ends(console);
    EXPECT_EQ(runs(folder, "list.log"), 1);
    const Screen& screen = screen_of(console);
    EXPECT_EQ(row_text(screen, 2, 35, 46), " Sem Título ");
    // The main screen was cleared in 15 on 0, the colours the menu left.
    EXPECT_TRUE(cells_coloured(screen, 24, 1, 80, 15, 0));
    EXPECT_TRUE(cells_coloured(screen, 25, 1, 80, 15, 0));
    EXPECT_EQ(colours_at(screen, 1, 80), "15 on 0");
}

// Without a list.bat of its own, the folder is listed by the one beside the program.
TEST(ListingMenuShipped, ListBatFillsTheRowsBelowTheMenu) {
    test::TempFolder folder;
    for (int i = 10; i < 40; ++i) folder.write("d" + std::to_string(i) + ".dir", "");
    test::ScreenLogDevice device;
    Console console(device);
    ProgramState state(console.store());
    console.set_colors(15, 1);
    device.type("1");
    EXPECT_THROW(listing_menu(console, state), ScriptEnded);
    const Screen& screen = screen_of(console);
    EXPECT_EQ(row_trimmed(screen, 2), "                    Escolha como você quer listar:");
    EXPECT_EQ(row_trimmed(screen, 5), "    1) Listar no diretório presente");
    EXPECT_EQ(row_trimmed(screen, 6), " Documentos nesta pasta: " + folder.path().substr(0, 54));
    EXPECT_EQ(row_text(screen, 8, 1, 13), "   d10.dir   ");
    EXPECT_EQ(row_trimmed(screen, 23), "   ... e mais 15 documento(s).");
    EXPECT_EQ(row_trimmed(screen, 24), " Pressione qualquer tecla para voltar ao menu.");
}

// The shipped listing files, run by the shell as the interpreter runs them.
std::string shell_output(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

const std::string list_bat = std::string(KELU_SOURCE_DIR) + "/data/list.bat";
const std::string list2_bat = std::string(KELU_SOURCE_DIR) + "/data/list2.bat";

TEST(ListBat, ListsTheDocumentsOfThisFolderWhateverTheirCase) {
    test::TempFolder folder;
    folder.write("010198.dir", "\"x\"\r\n");
    folder.write("CARTA.DIR", "");
    folder.write("Misto.Dir", "12345");
    folder.write("notas.txt", "");
    std::filesystem::create_directory("pasta.dir");
    std::vector<std::string> lines = lines_of(shell_output("sh " + list_bat));
    ASSERT_EQ(lines.size(), 6u) << shell_output("sh " + list_bat);
    std::string all = shell_output("sh " + list_bat);
    for (const char* name : {"010198.dir", "CARTA.DIR", "Misto.Dir"}) EXPECT_NE(all.find(name), std::string::npos);
    EXPECT_EQ(all.find("notas.txt"), std::string::npos);
    EXPECT_EQ(all.find("pasta.dir"), std::string::npos);
    EXPECT_NE(all.find("5 bytes"), std::string::npos);
    EXPECT_EQ(lines.back(), " Pressione qualquer tecla para voltar ao menu.");
    for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
}

TEST(ListBat, KeepsBelowTheMenuWhenThereAreMany) {
    test::TempFolder folder;
    for (int i = 10; i < 40; ++i) folder.write("d" + std::to_string(i) + ".dir", "");
    std::vector<std::string> lines = lines_of(shell_output("sh " + list_bat));
    // Rows 6 to 24: the title, the heading, 15 documents, how many more, the hint.
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[17], "   ... e mais 15 documento(s).");
}

TEST(ListBat, SaysSoWhenThereAreNone) {
    test::TempFolder folder;
    std::vector<std::string> lines = lines_of(shell_output("sh " + list_bat));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "   Nenhum documento (*.dir) encontrado.");
}

TEST(List2Bat, PagesWhatItFindsAndWaitsBeforeItEnds) {
    test::TempFolder folder;
    std::filesystem::create_directories("a/b");
    for (int i = 0; i < 24; ++i) folder.write("a/d" + std::to_string(i) + ".dir", "");
    folder.write("a/b/FUNDO.DIR", "");
    folder.write("a/b/outro.txt", "");
    std::string out = shell_output("printf '\\n\\n' | sh " + list2_bat + " " + folder.path());
    std::vector<std::string> lines = lines_of(out);
    // The search line, a page of 20, the prompt with the rest behind it, the end.
    ASSERT_EQ(lines.size(), 1u + 20u + 5u + 1u + 1u) << out;
    EXPECT_EQ(lines[21].rfind(" -- Pressione ENTER para continuar", 0), 0u) << lines[21];
    EXPECT_EQ(lines[26], " Busca terminada: 25 documento(s) encontrado(s).");
    EXPECT_EQ(lines[27], " Pressione ENTER para voltar ao menu. ");
    EXPECT_NE(out.find("/a/b/FUNDO.DIR"), std::string::npos);
    EXPECT_EQ(out.find("outro.txt"), std::string::npos);
}

TEST(List2Bat, StopsAtTheUsersWord) {
    test::TempFolder folder;
    for (int i = 0; i < 45; ++i) folder.write("d" + std::to_string(i) + ".dir", "");
    std::filesystem::create_directory("tmp");
    std::string out =
        shell_output("printf 's\\n\\n' | TMPDIR=" + folder.path() + "/tmp sh " + list2_bat + " " + folder.path());
    EXPECT_NE(out.find(" Busca interrompida: 20 documento(s) mostrado(s)."), std::string::npos) << out;
    // The search is stopped and its working folder removed.
    EXPECT_TRUE(std::filesystem::is_empty("tmp"));
}

}  // namespace
}  // namespace kelu
