// The installed program in a real terminal: the help document page by page, and a
// document written, opened with its password and with a wrong one.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "pane_checks.h"
#include "tmux_session.h"

namespace kelu::terminal_test {
namespace {

// Stands on row 20 after the last page, and also after a refused password.
const std::string choice_line = "I - > Imprimir o documento        R - Retornar ao KELU.";

// Opens doc with a password and waits for the choice after its only page.
void open_doc(TmuxSession& kelu, const std::string& password) {
    kelu.send_keys({"a"});
    ASSERT_TRUE(kelu.wait_for_text(5, "Nome do arquivo à abrir (DIR para listar):"));
    kelu.send_keys({"doc", "Enter"});
    ASSERT_TRUE(kelu.wait_for_text(6, "Digite a senha:"));
    // Neither password used here is a tmux key name, so send-keys types it letter by letter;
    // "Enter" is sent as the key.
    kelu.send_keys({password, "Enter"});
    // The same wait serves a right and a wrong password; what row 4 holds tells them apart, so the
    // caller checks it.
    ASSERT_TRUE(kelu.wait_for_text(20, choice_line)) << kelu.row(4);
}

TEST(RealTerminal, HelpTurnsItsPagesAndReturns) {
    TmuxSession kelu;
    ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); }));
    kelu.send_keys({"?"});
    ASSERT_TRUE(kelu.wait_for_text(21, "Pressione ENTER para continuar ...?"));
    EXPECT_TRUE(kelu.row(2).starts_with("Página =  1 ")) << kelu.row(2);
    EXPECT_NE(kelu.row(2).find("help.dir"), std::string::npos);
    EXPECT_NE(kelu.row(4).find("KELU"), std::string::npos);

    // Each page is awaited by its number before the next Enter, so that a key is not sent while
    // the former page is still up.
    kelu.send_keys({"Enter"});
    ASSERT_TRUE(kelu.wait_for_text(2, "Página =  2"));
    EXPECT_EQ(kelu.row(1), "");  // later pages have no menu bar
    kelu.send_keys({"Enter"});
    ASSERT_TRUE(kelu.wait_for_text(2, "Página =  3"));
    kelu.send_keys({"Enter"});
    ASSERT_TRUE(kelu.wait_for_text(20, choice_line));
    EXPECT_NE(kelu.row(2).find("help.dir"), std::string::npos);

    kelu.send_keys({"R"});
    ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); })) << kelu.row(2);
    // shows_main_screen looks at rows 1 to 3 only; this finds page text left below them.
    EXPECT_EQ(kelu.row(4), "");
}

TEST(RealTerminal, DocumentOpensWithItsPasswordAndNotWithAnother) {
    TmuxSession kelu;
    ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); }));
    kelu.send_keys({"n"});
    ASSERT_TRUE(kelu.wait_for_text(10, "Digite o nome do arquivo"));
    kelu.send_keys({"doc", "Enter"});
    // Line entry begins once the notices are gone and the cursor stands on row 4.
    ASSERT_TRUE(kelu.wait_until([&] { return kelu.cursor() == std::make_pair(4, 1); }));
    // "*PH*" on a line of its own ends the entry and brings up the password prompt; it is not part
    // of the document.
    kelu.send_keys({"primeira, linha", "Enter", "*PH*", "Enter"});
    ASSERT_TRUE(kelu.wait_for_text(5, "Digite a senha:"));
    kelu.send_keys({"pw", "Enter"});
    ASSERT_TRUE(kelu.wait_for_text(6, "Confirme a senha:"));
    kelu.send_keys({"pw", "Enter"});
    ASSERT_TRUE(kelu.wait_until([&] {
        // The row of the closing message is not fixed here, so all rows from 5 on are searched,
        // each in a fresh capture.
        for (int row = 5; row <= 25; ++row)
            if (kelu.row(row).find("Pressione qualquer tecla para voltar ao KELU") != std::string::npos) return true;
        return false;
    }));
    const std::string sealed = kelu.file("doc.dir");
    EXPECT_EQ(sealed.find("primeira"), std::string::npos);

    // The session still stands at the closing message: the "a" that open_doc sends first both
    // answers it and opens the file dialogue.
    open_doc(kelu, "pw");
    EXPECT_TRUE(kelu.row(2).starts_with("Página =  1 ")) << kelu.row(2);
    EXPECT_NE(kelu.row(2).find("doc.dir"), std::string::npos);
    // The comma must come back as typed and must not split the line in two.
    EXPECT_EQ(kelu.row(4), "primeira, linha");
    EXPECT_EQ(kelu.row(5), "");
    kelu.send_keys({"R"});
    ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); }));
    // Read again after the document was shown, because the bytes need not equal those of the first
    // sealing. This copy is the measure for the wrong password below.
    const std::string resealed = kelu.file("doc.dir");
    EXPECT_EQ(resealed.find("primeira"), std::string::npos);

    open_doc(kelu, "wrong");
    EXPECT_NE(kelu.row(4).find("Senha errada"), std::string::npos) << kelu.row(4);
    EXPECT_EQ(kelu.row(5), "");
    kelu.send_keys({"R"});
    ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); }));
    // A refused password must leave the document byte for byte as it was.
    EXPECT_EQ(kelu.file("doc.dir"), resealed);
    EXPECT_EQ(kelu.file("doc.tmp"), "");
}

// A kelu with nothing beside it: no help.dir in its share folder.
class LoneProgram {
public:
    LoneProgram() {
        std::filesystem::create_directory(folder_.path("bin"));
        // copy_file carries the permission bits over, so the copy can be run. The folder member is
        // already built when this body runs.
        std::filesystem::copy_file(KELU_STAGE_DIR "/bin/kelu", program());
    }
    std::string program() const { return folder_.path("bin/kelu"); }

private:
    test::TempFolder folder_{test::TempFolder::aside, "kelu-lone-"};
};

TEST(RealTerminal, HelpMissingEverywhereEndsWithFileNotFound) {
    // Declared before the session, so it is destroyed after it: the program's folder outlives the
    // tmux server that runs the program.
    LoneProgram lone;
    TmuxSession kelu("", lone.program());
    ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); }));
    kelu.send_keys({"?"});
    ASSERT_TRUE(kelu.wait_for_text(8, "File not found in line No line number in module TALUNE   at address 0033:0005"))
        << kelu.row(8);
    ASSERT_TRUE(kelu.wait_for_text(10, "Hit any key to return to system"));
    EXPECT_EQ(press_until_exit(kelu, "x"), 1);
    // The failed search must not leave an empty help.dir in the working folder.
    EXPECT_FALSE(std::filesystem::exists(kelu.folder() + "/help.dir"));
}

}  // namespace
}  // namespace kelu::terminal_test
