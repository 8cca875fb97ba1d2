// The installed program in a real terminal: a document typed with "N" lies sealed on
// disk and deciphers with D to exactly its lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tmux_session.h"

namespace kelu::terminal_test {
namespace {

std::string quoted(const std::string& line) { return "\"" + line + "\"\r\n"; }

TEST(RealTerminal, NewDocumentIsSealedAndDeciphersToItsLines) {
    TmuxSession kelu;
    ASSERT_TRUE(kelu.wait_until([&] { return kelu.row(2).find(" Sem Título") != std::string::npos; }));

    kelu.send_keys({"N"});
    ASSERT_TRUE(kelu.wait_for_text(10, " Digite o nome do arquivo (exemplo - 010198) :")) << kelu.row(10);
    kelu.send_keys({"tres", "Enter"});

    // Keys typed before the writing frame would be dropped as typed ahead: wait for it.
    ASSERT_TRUE(kelu.wait_until([&] { return kelu.cursor() == std::make_pair(4, 1) && kelu.row(13).empty(); }));
    EXPECT_EQ(kelu.row(2).substr(34), "tres.dir");

    const std::vector<std::string> lines = {"Primeira linha", "segunda, com \"aspas\"", "terceira é a última"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        kelu.send_keys({"-l", lines[i]});
        kelu.send_keys({"Enter"});
        ASSERT_TRUE(kelu.wait_for_text(4 + static_cast<int>(i), lines[i])) << kelu.row(4 + static_cast<int>(i));
    }
    kelu.send_keys({"*PH*", "Enter"});
    ASSERT_TRUE(kelu.wait_for_text(5, "Digite a senha:")) << kelu.row(5);
    kelu.send_keys({"-l", "senha 1"});
    kelu.send_keys({"Enter"});
    ASSERT_TRUE(kelu.wait_for_text(6, "Confirme a senha:")) << kelu.row(6);
    kelu.send_keys({"-l", "senha 1"});
    kelu.send_keys({"Enter"});
    ASSERT_TRUE(kelu.wait_for_text(8, "                 Pressione qualquer tecla para voltar ao KELU")) << kelu.row(8);
    EXPECT_EQ(kelu.row(5), "Digite a senha:");
    EXPECT_EQ(kelu.row(6), "Confirme a senha:");

    // Sealed: no line shows in the file, no temporary is left.
    std::string sealed = kelu.file("tres.dir");
    ASSERT_FALSE(sealed.empty());
    EXPECT_EQ(sealed.find("Primeira"), std::string::npos);
    EXPECT_EQ(kelu.file("tres.tmp"), "");

    std::string d = KELU_STAGE_DIR "/libexec/kelu/D";
    std::string command = "cd '" + kelu.folder() + "' && printf 'senha 1' | '" + d + "' - tres.dir back.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The accented letters are code page 437 bytes in the document.
    EXPECT_EQ(kelu.file("back.txt"), quoted("Primeira linha") + quoted("segunda, com \"aspas\"") +
                                         quoted("terceira \x82 a \xA3ltima"));

    // The key at the last message is the main screen's first: "r" leaves.
    kelu.send_keys({"r"});
    EXPECT_EQ(kelu.wait_for_exit(), 0);
}

}  // namespace
}  // namespace kelu::terminal_test
