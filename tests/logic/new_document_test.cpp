// The new-document command through the whole program: "N", the name, the lines, the
// password and the seal, with a recording C in the current folder.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/model/keys/key_decoder.h"
#include "main_screen/main_loop.h"
#include "support/ciphers/fake_cipher.h"
#include "support/ciphers/sealed_check.h"
#include "support/env_setting.h"
#include "support/files/temp_folder.h"
#include "support/keyring/own_keyring.h"
#include "support/processes/run_until_script_ends.h"
#include "support/screen/console_view.h"
#include "support/screen/screen_log_device.h"
#include "support/screen/screen_probe.h"
#include "support/screen/test_settings.h"
#include "writing/new_document.h"

namespace kelu {
namespace {

using test::cells_coloured;
using test::colours_at;
using test::row_text;
using test::row_trimmed;

// Keeps the plain form, the arguments and the password of every seal in C.*, and
// "seals" by putting a mark in front of the plain bytes.
constexpr const char* recording_c = R"(printf '%s\n' "$@" > C.args
cat <&3 > C.password
cat > C.plain
echo sealed >> C.seals
printf 'SEALED\n'
cat C.plain
)";

const std::string name_prompt = "Digite o nome do arquivo (exemplo - 010198) :  ";
const std::string notice = " OBS : o programa emitirá um BIP quando chegar na linha de limite.";
const std::string end_hint = "Para terminar o documento, digite *PH* .";
const std::string final_message = "                 Pressione qualquer tecla para voltar ao KELU";

// A quoted file line as write_file_line writes it.
std::string quoted(const std::string& line) { return "\"" + line + "\"\r\n"; }

bool row_starts(const Screen& screen, int row, int column, const std::string& text) {
    return row_text(screen, row, column).rfind(text, 0) == 0;
}

bool anywhere(const Screen& screen, const std::string& text) {
    for (int row = 1; row <= Screen::rows; ++row)
        if (row_text(screen, row).find(text) != std::string::npos) return true;
    return false;
}

class NewDocument : public ::testing::Test {
protected:
    NewDocument() { test::write_fake_cipher("C", recording_c); }

    // Runs the program until it ends or the script runs out; gives the exit status,
    // or -1 when the script ran out.
    int run() { return test::run_until_script_ends(console).value_or(-1); }

    // Types a document: the name, its lines (each ended by Enter) and the password twice.
    void type_document(const std::string& name, const std::vector<std::string>& lines, const std::string& password) {
        device.type("N");
        device.type(name + "\r");
        for (const std::string& line : lines) device.type(cp437(line) + "\r");
        device.type(password + "\r");
        device.type(password + "\r");
    }

    test::TempFolder folder;
    test::ScreenLogDevice device;
    Console console{device, test::test_settings()};
};

TEST_F(NewDocument, WholeDocumentScreenByScreen) {
    type_document("carta", {"Primeira linha", "  segunda, com blanks  ", "*PH*"}, "senha secreta");
    EXPECT_EQ(run(), -1);  // waiting at the final message

    // The name prompt at row 10, column 2 in 7 on 1, under the highlighted "N".
    const Screen* prompt = device.first([](const Screen& s) { return row_starts(s, 10, 2, name_prompt); });
    ASSERT_NE(prompt, nullptr);
    int prompt_end = 1 + static_cast<int>(cp437(name_prompt).size());
    EXPECT_TRUE(cells_coloured(*prompt, 10, 2, prompt_end, 7, 1)) << colours_at(*prompt, 10, 2);
    EXPECT_EQ(prompt->cell(1, 3).ch, 'N');
    EXPECT_EQ(colours_at(*prompt, 1, 3), "4 on 2");
    EXPECT_EQ(prompt->row(), 10);
    EXPECT_EQ(prompt->column(), prompt_end + 1);

    // The notice at the start of row 11, during the pause of two seconds.
    const Screen* noticed = device.first([](const Screen& s) { return row_starts(s, 11, 1, notice); });
    ASSERT_NE(noticed, nullptr);
    EXPECT_EQ(row_trimmed(*noticed, 10), " " + name_prompt + "carta");
    EXPECT_TRUE(cells_coloured(*noticed, 11, 1, static_cast<int>(cp437(notice).size()), 7, 1));
    EXPECT_EQ(noticed->row(), 12);
    EXPECT_EQ(noticed->column(), 1);

    // The title and the end hint, during the pause of three seconds.
    const Screen* hinted = device.first([](const Screen& s) { return row_starts(s, 13, 10, end_hint); });
    ASSERT_NE(hinted, nullptr);
    EXPECT_EQ(row_text(*hinted, 2, 35, 45), "carta.dir  ");
    EXPECT_TRUE(cells_coloured(*hinted, 2, 35, 45, 4, 7));
    EXPECT_TRUE(cells_coloured(*hinted, 13, 10, 9 + static_cast<int>(end_hint.size()), 15, 1));
    EXPECT_EQ(row_trimmed(*hinted, 11), notice);

    // The writing frame, waiting for line 1 at row 4: all five letters marked.
    const Screen* framed = device.first([](const Screen& s) {
        return s.row() == 4 && s.column() == 1 && s.window_top() == 4 && row_trimmed(s, 4).empty();
    });
    ASSERT_NE(framed, nullptr);
    for (int column : {3, 17, 33, 54, 74}) EXPECT_EQ(colours_at(*framed, 1, column), "4 on 7") << column;
    EXPECT_EQ(row_text(*framed, 2, 35, 43), "carta.dir");
    EXPECT_EQ(row_trimmed(*framed, 13), "");
    EXPECT_TRUE(cells_coloured(*framed, 24, 1, 80, 15, 1));
    EXPECT_TRUE(cells_coloured(*framed, 25, 1, 80, 15, 1));
    EXPECT_EQ(framed->window_bottom(), 24);

    // The lines as typed, in 15 on 1, from row 4 on.
    const Screen* typed = device.first([](const Screen& s) { return s.row() == 6 && row_trimmed(s, 5) != ""; });
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(row_trimmed(*typed, 4), "Primeira linha");
    EXPECT_EQ(row_text(*typed, 5, 1, 23), "  segunda, com blanks  ");
    EXPECT_TRUE(cells_coloured(*typed, 4, 1, 14, 15, 1));

    // The password prompt on row 5 of a cleared area; nothing of the password shows.
    const Screen* asked = device.first([](const Screen& s) { return row_starts(s, 5, 1, "Digite a senha: "); });
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(row_trimmed(*asked, 4), "");
    EXPECT_EQ(asked->row(), 5);
    EXPECT_EQ(asked->column(), 17);
    for (const Screen& screen : device.shown) {
        EXPECT_FALSE(anywhere(screen, "senha secreta"));
        EXPECT_FALSE(anywhere(screen, "secreta"));
    }

    // The final message with its 17 blanks, two rows below the password row; the
    // window spans the screen again; the frame rows stayed.
    const Screen& last = screen_of(console);
    EXPECT_EQ(row_trimmed(last, 5), "Digite a senha:");
    EXPECT_EQ(row_trimmed(last, 8), final_message);
    EXPECT_TRUE(cells_coloured(last, 8, 1, 80, 15, 1));
    EXPECT_EQ(last.row(), 1);  // reset_text_window puts the cursor at the top
    EXPECT_EQ(last.window_top(), 1);
    EXPECT_EQ(last.window_bottom(), 25);
    EXPECT_EQ(row_text(last, 2, 35, 43), "carta.dir");
    EXPECT_EQ(colours_at(last, 1, 33), "4 on 7");

    // The plain bytes given to C, its arguments and the password on its input.
    std::string plain = quoted("Primeira linha") + quoted("  segunda, com blanks  ");
    EXPECT_EQ(folder.read("C.plain"), plain);
    EXPECT_EQ(folder.read("C.args"), "--code-page\n437\n--password-fd\n3\n");
    EXPECT_EQ(folder.read("C.password"), "senha secreta");

    // Only the sealed form is left.
    EXPECT_EQ(folder.read("carta.dir"), "SEALED\n" + plain);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"C", "C.args", "C.password", "C.plain", "C.seals", "carta.dir"}));
}

// The password is asked twice; entries that differ are asked for again under a notice,
// and only an equal pair seals the document.
TEST_F(NewDocument, PasswordIsConfirmedScreenByScreen) {
    device.type("N");
    device.type("par\r*PH*\r");
    device.type("primeira\rsegunda\r");  // a slip: they differ
    device.type("certa\rcerta\r");
    EXPECT_EQ(run(), -1);  // waiting at the final message

    const std::string notice_text = "As senhas diferem; digite de novo.";
    auto shows = [](const Screen& s, int row, const std::string& text) { return row_trimmed(s, row) == text; };

    // The confirmation on row 6, under the first prompt, in 15 on 1; the cursor behind it.
    const Screen* confirm = device.first([&](const Screen& s) { return shows(s, 6, "Confirme a senha:"); });
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(row_trimmed(*confirm, 5), "Digite a senha:");
    EXPECT_EQ(row_text(*confirm, 6, 1, 18), "Confirme a senha: ");
    EXPECT_TRUE(cells_coloured(*confirm, 6, 1, 80, 15, 1));
    EXPECT_EQ(row_trimmed(*confirm, 7), "");
    EXPECT_EQ(confirm->row(), 6);
    EXPECT_EQ(confirm->column(), 19);

    // The beep comes with both prompts still there, before the notice.
    ASSERT_EQ(device.shown_with_bell.size(), 1u);
    const Screen& beeped = device.shown_with_bell[0];
    EXPECT_EQ(row_trimmed(beeped, 5), "Digite a senha:");
    EXPECT_EQ(row_trimmed(beeped, 6), "Confirme a senha:");
    EXPECT_EQ(row_trimmed(beeped, 7), "");

    // Asked again from row 5, rows 5 and 6 cleared, the notice on row 7 in 15 on 1.
    const Screen* again = device.first([&](const Screen& s) { return shows(s, 7, notice_text); });
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(row_trimmed(*again, 5), "Digite a senha:");
    EXPECT_EQ(row_trimmed(*again, 6), "");
    EXPECT_TRUE(cells_coloured(*again, 5, 1, 80, 15, 1));
    EXPECT_TRUE(cells_coloured(*again, 6, 1, 80, 15, 1));
    EXPECT_TRUE(cells_coloured(*again, 7, 1, 80, 15, 1));
    EXPECT_EQ(again->row(), 5);
    EXPECT_EQ(again->column(), 17);
    for (int row : {3, 4, 8, 24, 25}) EXPECT_EQ(row_trimmed(*again, row), "") << row;

    // The notice stays while the new pair is typed.
    const Screen* confirm_again =
        device.first([&](const Screen& s) { return shows(s, 6, "Confirme a senha:") && shows(s, 7, notice_text); });
    ASSERT_NE(confirm_again, nullptr);
    EXPECT_EQ(confirm_again->row(), 6);
    EXPECT_EQ(confirm_again->column(), 19);

    // Sealed once, under the equal pair; the notice row cleared, the final message on row 8.
    const Screen& last = screen_of(console);
    EXPECT_EQ(row_trimmed(last, 5), "Digite a senha:");
    EXPECT_EQ(row_trimmed(last, 6), "Confirme a senha:");
    EXPECT_EQ(row_trimmed(last, 7), "");
    EXPECT_TRUE(cells_coloured(last, 7, 1, 80, 15, 1));
    EXPECT_EQ(row_trimmed(last, 8), final_message);
    EXPECT_EQ(folder.read("C.seals"), "sealed\n");
    EXPECT_EQ(folder.read("C.password"), "certa");
    EXPECT_EQ(device.bells().size(), 1u);
    for (const Screen& screen : device.shown)
        for (const char* typed : {"primeira", "segunda", "certa"}) EXPECT_FALSE(anywhere(screen, typed)) << typed;
}

TEST_F(NewDocument, ConfirmationMustMatchExactly) {
    device.type("N");
    device.type("exato\r*PH*\r");
    device.type("senha\rsenha \r");  // a trailing blank differs
    device.type("Senha\rsenha\r");   // so does a capital
    device.type("\r\r");             // two empty entries are equal
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(device.bells().size(), 2u);
    EXPECT_EQ(folder.read("C.seals"), "sealed\n");
    EXPECT_EQ(folder.read("C.password"), "");
}

// The password typed as a terminal gives it, a character at a time: e and its mark are
// the é of the confirmation, and a character that shows nothing beeps, never vanishing
// from the password unseen.
TEST_F(NewDocument, PasswordTypedDecomposedIsThePasswordTypedComposed) {
    auto type_utf8 = [&](const std::u32string& typed) {
        for (char32_t c : typed) {
            std::vector<TerminalInput> one{{false, c}};
            for (const Text& key : decode_keys(one)) device.press(key);
        }
    };
    device.type("N");
    device.type("acento\r*PH*\r");
    type_utf8(U"cafe\u0301\u200B\r");
    type_utf8(U"caf\u00e9\r");
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(folder.read("C.seals"), "sealed\n");
    EXPECT_EQ(folder.read("C.password"), "caf\x82");
    ASSERT_EQ(device.shown_with_bell.size(), 1u);  // U+200B's, no differing pair
    EXPECT_EQ(row_trimmed(device.shown_with_bell[0], 5), "Digite a senha:");
    EXPECT_EQ(row_trimmed(device.shown_with_bell[0], 6), "");
    EXPECT_EQ(row_trimmed(screen_of(console), 8), final_message);
}

// Keys typed before the password prompt shows (after the end mark, say) are not the password.
TEST_F(NewDocument, KeysTypedBeforeThePasswordPromptAreDropped) {
    device.type("N");
    device.type("antes\rlinha\r*PH*\r");
    device.type_ahead("xyz\r");
    device.type("pw\rpw\r");
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(folder.read("C.password"), "pw");
    EXPECT_EQ(folder.read("C.plain"), quoted("linha"));
    EXPECT_TRUE(device.bells().empty());
}

// A paste of 600 lines: the document takes 479, and the rest of the paste goes, the
// password included; neither prompt nor the main screen sees any of it.
TEST_F(NewDocument, RestOfAPasteThatReachesTheLimitIsDropped) {
    device.keep_screens = false;
    device.type("N");
    device.type("colado\r");
    Text pasted;
    for (int i = 1; i <= 600; ++i) pasted += "n" + std::to_string(i) + "\r";
    device.paste(pasted);
    device.type("pw\rpw\r");
    EXPECT_EQ(run(), -1);

    std::string plain;
    for (int i = 1; i <= 479; ++i) plain += quoted("n" + std::to_string(i));
    EXPECT_EQ(folder.read("C.plain"), plain);
    EXPECT_EQ(folder.read("C.password"), "pw");
    EXPECT_EQ(folder.read("C.seals"), "sealed\n");
    EXPECT_EQ(device.bells().size(), 1u);  // the limit's, no differing pair
    EXPECT_EQ(row_trimmed(screen_of(console), 8), final_message);
    EXPECT_TRUE(device.script_empty());
}

// A paste that begins after its prompt shows, from a password manager say, is typed.
TEST_F(NewDocument, PasteAfterThePromptIsThePassword) {
    device.type("N");
    device.type("gerente\r*PH*\r");
    device.paste("longa, com \"aspas\"");
    device.type("\r");
    device.paste("longa, com \"aspas\"\r");
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(folder.read("C.password"), "longa, com \"aspas\"");
    EXPECT_TRUE(device.bells().empty());
}

// A paste of both entries at once: the confirmation takes only what is typed after its prompt.
TEST_F(NewDocument, ConfirmationDropsTheRestOfThePasteOfThePassword) {
    device.type("N");
    device.type("duplo\r*PH*\r");
    device.paste("um\rdois\r");
    device.type("um\r");
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(folder.read("C.password"), "um");
    EXPECT_TRUE(device.bells().empty());
}

TEST_F(NewDocument, KeyAtTheFinalMessageGoesBackToTheMainScreen) {
    type_document("doc", {"*PH*"}, "x");
    device.type("z");  // not a command key: dropped by the main screen's poll
    EXPECT_EQ(run(), -1);
    const Screen& main = screen_of(console);
    EXPECT_EQ(row_text(main, 2, 35, 46), " Sem Título ");
    EXPECT_EQ(colours_at(main, 1, 33), "0 on 7");
    // The main screen was cleared in 15 on 1.
    EXPECT_TRUE(cells_coloured(main, 24, 1, 80, 15, 1));
    EXPECT_TRUE(cells_coloured(main, 25, 1, 80, 15, 1));
    EXPECT_EQ(folder.read("doc.dir"), "SEALED\n");
}

TEST_F(NewDocument, OpenKeyAtTheFinalMessageStartsTheOpenCommandAtOnce) {
    type_document("doc", {"*PH*"}, "x");
    device.type("A");
    EXPECT_EQ(run(), -1);  // waiting for the name to open
    const Screen& screen = screen_of(console);
    EXPECT_EQ(row_trimmed(screen, 5), "    Nome do arquivo à abrir (DIR para listar):");
    EXPECT_EQ(colours_at(screen, 1, 17), "4 on 2");
    EXPECT_EQ(row_text(screen, 2, 35, 46), " Sem Título ");
}

TEST_F(NewDocument, LinesScrollInsideRowsFourToTwentyFour) {
    device.type("N");
    device.type("rolo\r");
    for (int i = 1; i <= 25; ++i) device.type("linha " + std::to_string(i) + "\r");
    EXPECT_EQ(run(), -1);  // waiting for line 26
    const Screen& screen = screen_of(console);
    EXPECT_EQ(colours_at(screen, 1, 3), "4 on 7");
    EXPECT_EQ(row_text(screen, 2, 35, 42), "rolo.dir");
    EXPECT_TRUE(cells_coloured(screen, 3, 1, 80, 1, 1));
    for (int row = 4; row <= 23; ++row) EXPECT_EQ(row_trimmed(screen, row), "linha " + std::to_string(row + 2));
    EXPECT_EQ(row_trimmed(screen, 24), "");
    EXPECT_EQ(screen.row(), 24);
}

TEST_F(NewDocument, OrdinaryLinesAndNearMissesOfTheEndMark) {
    std::vector<std::string> lines = {" *PH*", "*PH* ", "PH", "*P H*", "**PH**", "", "diz \"oi\" a ela", "a, b"};
    std::vector<std::string> typed = lines;
    typed.push_back("*pH*");
    type_document("marcas", typed, "");
    EXPECT_EQ(run(), -1);
    std::string plain;
    for (const std::string& line : lines) plain += quoted(line);
    EXPECT_EQ(folder.read("C.plain"), plain);
    // An empty password still reaches C, as an empty input.
    EXPECT_EQ(folder.read("C.password"), "");
}

class EndMark : public NewDocument, public ::testing::WithParamInterface<const char*> {};

TEST_P(EndMark, AsTheFirstLineGivesAnEmptySealedDocument) {
    type_document("vazio", {GetParam()}, "pw");
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(folder.read("C.plain"), "");
    EXPECT_EQ(folder.read("vazio.dir"), "SEALED\n");
    EXPECT_TRUE(device.bells().empty());
}

INSTANTIATE_TEST_SUITE_P(EveryCaseForm, EndMark, ::testing::Values("*PH*", "*ph*", "*Ph*", "*pH*"));

std::vector<std::string> numbered_lines(int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back("l" + std::to_string(i));
    return lines;
}

std::string quoted_lines(int count) {
    std::string out;
    for (const std::string& line : numbered_lines(count)) out += quoted(line);
    return out;
}

TEST_F(NewDocument, LimitOf479LinesForEveryDocumentOfTheRun) {
    device.keep_screens = false;
    // After the 479th line no line is asked for: the password prompt follows the bell.
    type_document("um", numbered_lines(479), "pw");
    device.type("N");  // the key at the final message starts the next document
    device.type("dois\r");
    for (const std::string& line : numbered_lines(479)) device.type(line + "\r");
    device.type("pw\rpw\r");
    EXPECT_EQ(run(), -1);

    EXPECT_EQ(folder.read("um.dir"), "SEALED\n" + quoted_lines(479));
    EXPECT_EQ(folder.read("dois.dir"), "SEALED\n" + quoted_lines(479));
    ASSERT_EQ(device.bells().size(), 2u);
    ASSERT_EQ(device.shown_with_bell.size(), 2u);
    for (const Screen& screen : device.shown_with_bell) {
        EXPECT_EQ(row_trimmed(screen, 23), "Linha de limite do programa");
        EXPECT_EQ(row_trimmed(screen, 22), "l479");
    }
    // The limit message is cleared at once.
    EXPECT_FALSE(anywhere(screen_of(console), "Linha de limite"));
}

TEST_F(NewDocument, EndMarkAsLine479GivesADocumentOf478Lines) {
    device.keep_screens = false;
    std::vector<std::string> lines = numbered_lines(478);
    lines.push_back("*PH*");
    type_document("quase", lines, "pw");
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(folder.read("C.plain"), quoted_lines(478));
    EXPECT_TRUE(device.bells().empty());
}

TEST_F(NewDocument, LimitDoesNotDependOnThePageCountLeftByAViewer) {
    device.keep_screens = false;
    ProgramState state(console.store());
    state.page_count = 29;  // where a long view leaves it
    device.type("lido\r");
    for (const std::string& line : numbered_lines(479)) device.type(line + "\r");
    device.type("pw\rpw\r");
    EXPECT_THROW(new_document(console, state), ScriptEnded);
    EXPECT_EQ(folder.read("C.plain"), quoted_lines(479));
    EXPECT_EQ(state.page_count, 24);
    EXPECT_EQ(state.line_count, 0);
    EXPECT_EQ(state.typed_lines.get(479), "");  // the typed lines are wiped once sealed
}

struct TypedAhead {
    const char* ahead;      // keys already queued when the notices are shown
    const char* then;       // typed at line 1
    const char* first_line; // what line 1 holds
};

class KeysTypedAhead : public NewDocument, public ::testing::WithParamInterface<TypedAhead> {};

TEST_P(KeysTypedAhead, BlanksAndTheFirstOtherKeyAreDropped) {
    device.type("N");
    device.type("cedo\r");
    device.type_ahead(GetParam().ahead);
    device.type(std::string(GetParam().then) + "\r*PH*\rpw\rpw\r");
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(folder.read("C.plain"), quoted(GetParam().first_line));
}

INSTANTIATE_TEST_SUITE_P(Cases, KeysTypedAhead,
                         ::testing::Values(TypedAhead{"", "abc", "abc"}, TypedAhead{"x", "abc", "abc"},
                                           TypedAhead{"   ", "abc", "abc"}, TypedAhead{"  z", "abc", "abc"},
                                           TypedAhead{"  zab", "c", "abc"}, TypedAhead{"x y", "z", " yz"}));

TEST_F(NewDocument, KeysThatEndTheTwoPausesEarly) {
    device.type("N");
    device.type("pressa\r");
    device.press_in_pause("x");  // ends the two seconds; dropped before line 1
    device.press_in_pause("y");  // ends the three seconds; the start of line 1
    device.type("es\r*PH*\rpw\rpw\r");
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(folder.read("C.plain"), quoted("yes"));
    // Both pauses ended at once: no virtual time passed.
    EXPECT_EQ(device.now(), Millis(0));
}

TEST_F(NewDocument, EightCharacterNameShowsWholeInTheTitle) {
    device.type("N");
    device.type("12345678\r");
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(row_text(screen_of(console), 2, 35, 46), "12345678.dir");
    EXPECT_TRUE(cells_coloured(screen_of(console), 2, 35, 46, 4, 7));
}

TEST_F(NewDocument, ExistingDocumentIsReplacedWithoutAQuestion) {
    folder.write("velho.dir", "old sealed bytes");
    type_document("velho", {"novo", "*PH*"}, "pw");
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(folder.read("velho.dir"), "SEALED\n" + quoted("novo"));
}

struct Refused {
    const char* name;
    const char* error;
};

class RefusedName : public NewDocument, public ::testing::WithParamInterface<Refused> {};

// Each ends the run through the report before the title changes, with the disk as it was.
TEST_P(RefusedName, EndsTheRunAndChangesNothing) {
    device.set_interactive(false);
    std::vector<std::string> before = folder.names();
    device.type("N");
    device.type(std::string(GetParam().name) + "\r");
    EXPECT_EQ(run(), 1);
    EXPECT_NE(device.plain().find(GetParam().error), std::string::npos) << device.plain();
    EXPECT_EQ(folder.names(), before);
    EXPECT_EQ(row_text(screen_of(console), 2, 35, 46), " Sem Título ");
}

INSTANTIATE_TEST_SUITE_P(Names, RefusedName,
                         ::testing::Values(Refused{"", "Bad file name"}, Refused{"123456789", "Bad file name"},
                                           Refused{"a.b", "Bad file name"}, Refused{"falta/doc", "Path not found"}));

// What an ordinary user may not write, refused at the name as opening it for writing
// would refuse it, with nothing touched: run as an unprivileged user (nobody) when the
// tests run as root, since root writes anything. A read-only file system is mounted in
// mounts of the test's own (an ordinary user's in a user namespace of its own).
TEST(NewDocumentRefused, WhatTheUserMayNotWriteEndsTheRunAtTheName) {
    auto refused = [](const std::string& name, const std::string& error) {
        ScriptedDevice device;
        device.set_interactive(false);
        Console console(device, test::test_settings());
        device.type("N");
        device.type(name + "\r");
        std::optional<int> status = test::run_until_script_ends(console);
        if (status == 1 && device.plain().find(error) != std::string::npos) return true;
        fprintf(stderr, "%s: %s\n", name.c_str(), device.plain().c_str());
        return false;
    };
    test::TempFolder disk{test::TempFolder::aside};
    auto on_a_read_only_disk = [&] {
        if (!test::enter_own_mounts() || mount("kelu-ro", disk.path().c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
            _exit(3);
        // Entered after the mount: a folder entered before it stays the one beneath.
        disk.enter();
        _exit(refused("novo", "Path/File access error") ? 0 : 1);
    };
    EXPECT_EXIT(on_a_read_only_disk(), ::testing::ExitedWithCode(0), "");
    auto as_ordinary_user = [&] {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        test::TempFolder folder;
        folder.write("fixo.dir", "sealed", 0444);
        bool ok = refused("fixo", "Path/File access error") && folder.read("fixo.dir") == "sealed";
        std::filesystem::create_directory("fechada");
        chmod("fechada", 0555);
        ok = refused("fechada/novo", "Path/File access error") && ok;
        ok = folder.names() == std::vector<std::string>{"fechada", "fixo.dir"} && ok;
        _exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(as_ordinary_user(), ::testing::ExitedWithCode(0), "");
}

TEST_F(NewDocument, FolderOfTheDocumentNameEndsTheRun) {
    std::filesystem::create_directory("pasta.dir");
    device.set_interactive(false);
    device.type("N");
    device.type("pasta\r");
    EXPECT_EQ(run(), 1);
    EXPECT_NE(device.plain().find("Path/File access error"), std::string::npos) << device.plain();
}

// A temporary that an earlier version left is no part of a seal now: it stays as it is.
TEST_F(NewDocument, LeftoverTemporaryOfAnEarlierVersionIsLeftAlone) {
    folder.write("resto.tmp", "left from before");
    type_document("resto", {"linha", "*PH*"}, "pw");
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(folder.read("resto.tmp"), "left from before");
    EXPECT_EQ(folder.read("resto.dir"), "SEALED\n" + quoted("linha"));
}

// With the C beside the program: the file on disk deciphers with D to the typed lines.
// The real C at the low key cost, which only the test build takes.
#ifdef KELU_FAULT_HOOKS
TEST(NewDocumentSealed, RealCipherSealsWhatWasTyped) {
    test::TempFolder folder;
    test::CheapKeys cheap_keys;
    test::ScreenLogDevice device;
    Console console(device, test::cheap_key_settings());
    device.type("N");
    device.type("real\r");
    for (const char* line : {"Caro amigo,", "a reunião é às 10h, \"sem falta\".", "", "*PH*"})
        device.type(cp437(line) + "\r");
    device.type("abre te\rabre te\r");
    EXPECT_THROW(run_kelu(console), ScriptEnded);

    std::string plain = quoted("Caro amigo,") + quoted(cp437("a reunião é às 10h, \"sem falta\".")) + quoted("");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"real.dir"});
    std::string sealed = folder.read("real.dir");
    EXPECT_EQ(sealed.find("amigo"), std::string::npos);
    EXPECT_EQ(test::deciphered("real.dir", "abre te", folder.path()).value_or("D failed"), plain);
}

// A view leaves page_count at its last page; the next document still takes 479 lines.
TEST(NewDocumentSealed, LimitAfterAView) {
    test::TempFolder folder;
    test::CheapKeys cheap_keys;
    test::ScreenLogDevice device;
    device.keep_screens = false;
    Console console(device, test::cheap_key_settings());
    device.type("N");
    device.type("um\ra\r*PH*\rpw\rpw\r");
    device.type("A");  // at the final message: open it at once
    device.type("um\rpw\r");
    device.type("R");  // after its only page
    device.type("N");
    device.type("dois\r");
    for (int i = 1; i <= 479; ++i) device.type("l" + std::to_string(i) + "\r");
    device.type("pw\rpw\r");
    EXPECT_THROW(run_kelu(console), ScriptEnded);

    EXPECT_EQ(device.bells().size(), 1u);
    EXPECT_EQ(test::deciphered("dois.dir", "pw", folder.path()).value_or("D failed"), quoted_lines(479));
}
#endif

}  // namespace
}  // namespace kelu
