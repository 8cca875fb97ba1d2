// The installed program in a real terminal under KELU_CODE_PAGE=860: letters typed
// show as typed, cell by cell, and the same document under 437 shows their nearest forms.
#include <gtest/gtest.h>

#include "pane_checks.h"
#include "tmux_session.h"

namespace kelu::terminal_test {
namespace {

// Writes doc with one line and waits for the last prompt.
void write_doc(TmuxSession& kelu, const std::string& line) {
    ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); }));
    kelu.send_keys({"n"});
    ASSERT_TRUE(kelu.wait_for_text(10, "Digite o nome do arquivo"));
    kelu.send_keys({"doc", "Enter"});
    ASSERT_TRUE(kelu.wait_until([&] { return kelu.cursor() == std::make_pair(4, 1); }));
    kelu.type_text(line);
    ASSERT_TRUE(kelu.wait_for_text(4, line)) << kelu.row(4);
    // Cell by cell: each letter one cell.
    const std::vector<std::vector<PaneCell>> cells = kelu.cells();
    const std::u32string letters = U"Ação, órfã";
    for (std::size_t i = 0; i < letters.size(); ++i) EXPECT_EQ(cells[3][i].ch, letters[i]) << i;
    kelu.send_keys({"Enter", "*PH*", "Enter"});
    ASSERT_TRUE(kelu.wait_for_text(5, "Digite a senha:"));
    kelu.send_keys({"pw", "Enter"});
    ASSERT_TRUE(kelu.wait_for_text(6, "Confirme a senha:"));
    kelu.send_keys({"pw", "Enter"});
    ASSERT_TRUE(kelu.wait_until([&] { return !kelu.file("doc.dir").empty(); }));
}

std::string opened_line(TmuxSession& kelu) {
    kelu.send_keys({"a"});
    if (!kelu.wait_for_text(5, "Nome do arquivo à abrir (DIR para listar):")) return "no prompt";
    kelu.send_keys({"doc", "Enter"});
    if (!kelu.wait_for_text(6, "Digite a senha:")) return "no password prompt";
    kelu.send_keys({"pw", "Enter"});
    if (!kelu.wait_until([&] { return kelu.row(2).starts_with("Página =  1 "); })) return kelu.row(2);
    return kelu.row(4);
}

TEST(RealTerminal, Under860EveryPortugueseLetterShowsAndIsKept) {
    std::string sealed;
    {
        TmuxSession kelu(SessionSetup{.environment = {{"KELU_CODE_PAGE", "860"}}});
        write_doc(kelu, "Ação, órfã, ÃÕÁÍÓÚÂÊÔÀ");
        kelu.send_keys({"x"});
        EXPECT_EQ(opened_line(kelu), "Ação, órfã, ÃÕÁÍÓÚÂÊÔÀ");
        sealed = kelu.file("doc.dir");
    }
    TmuxSession kelu(SessionSetup{.files = {{"doc.dir", sealed}}});
    ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); }));
    EXPECT_EQ(opened_line(kelu), "Açao, órfa, AOAIOUAEOA");
}

}  // namespace
}  // namespace kelu::terminal_test
