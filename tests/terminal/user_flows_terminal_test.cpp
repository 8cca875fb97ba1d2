// The installed program in a real terminal, used as a user uses it: a document written,
// opened with the right and a wrong password and paged through, printed to a file
// printer, the help document, the listing with the shipped list.bat, and leaving. Each
// step checks the screen's text and colours; each flow ends with the files on disk.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "base/text/cp437.h"
#include "pane_checks.h"
#include "support/files/file_bytes.h"
#include "tmux_session.h"

extern char** environ;

namespace kelu::terminal_test {
namespace {

namespace fs = std::filesystem;

const std::string magic = "KELUSEAL";
const std::string page_prompt = "Pressione ENTER para continuar ...? ";
const std::string choice_line = " I - > Imprimir o documento        R - Retornar ao KELU.";
const std::string wrong_password_notice = "Senha errada ou documento danificado: o documento continua cifrado.";

// The files the harness keeps in a session's folder, beside kelu's own, and the
// documents' lock file (empty, and holding no lock once kelu has ended).
const std::set<std::string> harness_files = {"tmux.conf",   "tmux.out",   "tmux.socket", "modes-before",
                                             "modes-after", "status.tmp", "status",      ".kelu.lock"};

// ---- texts ---------------------------------------------------------------------------

// The letters of the Portuguese texts used here, and the box lines, as code page 437 bytes.
const std::pair<std::string, char> cp437_letters[] = {
    {"á", '\xA0'}, {"é", '\x82'}, {"í", '\xA1'}, {"ó", '\xA2'}, {"ú", '\xA3'}, {"â", '\x83'}, {"ê", '\x88'},
    {"ô", '\x93'}, {"à", '\x85'}, {"ç", '\x87'}, {"Ç", '\x80'}, {"É", '\x90'}, {"ü", '\x81'},
    {"«", '\xAE'}, {"»", '\xAF'}, {"╔", '\xC9'}, {"═", '\xCD'}, {"╗", '\xBB'}, {"║", '\xBA'}, {"╚", '\xC8'},
    {"╝", '\xBC'},
};

// UTF-8 as typed to code page 437 as stored; a letter not in the table fails the test.
std::string to_cp437(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            out += text[i++];
            continue;
        }
        bool found = false;
        for (const auto& [letter, byte] : cp437_letters)
            if (text.compare(i, letter.size(), letter) == 0) {
                out += byte;
                i += letter.size();
                found = true;
                break;
            }
        if (!found) {
            unsigned char lead = static_cast<unsigned char>(text[i]);
            std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            ADD_FAILURE() << "no code page 437 letter in the table for " << text.substr(i, length);
            i += length;
        }
    }
    return out;
}

std::string to_utf8(const std::string& cp437) {
    std::string out;
    for (char c : cp437) {
        if (static_cast<unsigned char>(c) < 0x80) {
            out += c;
            continue;
        }
        bool found = false;
        for (const auto& [letter, byte] : cp437_letters)
            if (byte == c) {
                out += letter;
                found = true;
                break;
            }
        if (!found) ADD_FAILURE() << "no letter in the table for byte " << (static_cast<unsigned char>(c) + 0);
    }
    return out;
}

// A document's plain form: each line between double quotes, CR LF.
std::string plain_form(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += "\"" + to_cp437(line) + "\"\r\n";
    return out;
}

// ---- the pane ------------------------------------------------------------------------

// The title field of a frame drawn anew: "<name>.dir" red on grey from column 35 over
// the 11-cell grey field, and blue behind it.
void expect_title(const Pane& pane, const std::string& name) {
    std::string title = name + ".dir";
    expect_text(pane, 2, 35, title, "4 on 7");
    int after = 35 + static_cast<int>(title.size());
    expect_colours(pane, 2, after, 45, "4 on 7");
    EXPECT_EQ(text_at(pane, 2, after, 45), std::string(46 - after, ' '));
    expect_background(pane, 2, 46, 80, 1);
}

bool row_is(TmuxSession& kelu, int row, const std::string& text) { return kelu.row(row) == text; }

// ---- the cipher commands and files ---------------------------------------------------

// Runs the installed C or D with the password on standard input ("-"); its status.
int run_cipher(const std::string& command, const std::string& password, const std::string& from, const std::string& to) {
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("pipe");
    if (write(ends[1], password.data(), password.size()) != static_cast<ssize_t>(password.size()))
        throw std::runtime_error("write");
    close(ends[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    std::vector<std::string> env_text = {"KELU_KDF_OPSLIMIT=1", "KELU_KDF_MEMLIMIT=8192"};
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    for (std::string& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    std::string program = KELU_STAGE_DIR "/libexec/kelu/" + command;
    std::string dash = "-";
    std::string in = from;
    std::string out = to;
    char* argv[] = {program.data(), dash.data(), in.data(), out.data(), nullptr};
    pid_t pid;
    int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(ends[0]);
    if (failed != 0) throw std::runtime_error("cannot start " + program);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A document sealed by the installed C, as it would lie on disk.
std::string sealed_document(const std::vector<std::string>& lines, const std::string& password) {
    // A scratch folder of the test's own, away from kelu's.
    test::TempFolder scratch(test::TempFolder::aside, "kelu-flows-");
    scratch.write("plain", plain_form(lines));
    EXPECT_EQ(run_cipher("C", password, scratch.path("plain"), scratch.path("sealed")), 0);
    return scratch.read("sealed");
}

// What the installed D makes of a sealed document under the password.
std::string deciphered(const std::string& sealed, const std::string& password) {
    test::TempFolder scratch(test::TempFolder::aside, "kelu-flows-");
    scratch.write("sealed", sealed);
    EXPECT_EQ(run_cipher("D", password, scratch.path("sealed"), scratch.path("plain")), 0);
    return scratch.read("plain");
}

bool is_sealed(const std::string& bytes) { return bytes.compare(0, magic.size(), magic) == 0; }

// The files kelu left in the session's folder.
std::set<std::string> files_left(const TmuxSession& kelu) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(kelu.folder()))
        if (!harness_files.contains(entry.path().filename().string())) names.insert(entry.path().filename().string());
    return names;
}

// ---- sessions ------------------------------------------------------------------------

// kelu in tmux as tmux describes itself: with no background colour erase, every cell is
// written with its colours, so the pane gives back the colour of every blank too (an
// erased cell reads back in the default colours whatever it shows).
SessionSetup every_cell_drawn(SessionSetup setup = {}) {
    setup.environment.insert(setup.environment.begin(), {"TERM", "tmux-256color"});
    return setup;
}

// ---- steps shared by the flows -------------------------------------------------------

const std::string passwords_differ = "As senhas diferem; digite de novo.";
const std::string last_message = "                 Pressione qualquer tecla para voltar ao KELU";

// "A" from the main screen, the name and the password, up to the moment D has run.
void open_with_password(TmuxSession& kelu, const std::string& name, const std::string& password) {
    kelu.send_keys({"a"});
    ASSERT_TRUE(kelu.wait_until([&] { return row_is(kelu, 5, "    Nome do arquivo à abrir (DIR para listar):"); }))
        << kelu.row(5);
    kelu.type_text(name);
    kelu.send_keys({"Enter"});
    ASSERT_TRUE(kelu.wait_until([&] { return row_is(kelu, 6, "Digite a senha:"); })) << kelu.row(6);
    EXPECT_EQ(kelu.cursor(), std::make_pair(6, 17));
    kelu.type_text(password);
    kelu.send_keys({"Enter"});
}

// Leaves with the key given: the farewell over the main screen, then a key to end it
// early; kelu ends with status 0 and gives the terminal its modes back.
void leave(TmuxSession& kelu, const std::string& key) {
    kelu.send_keys({key});
    ASSERT_TRUE(kelu.wait_for_text(15, "   Tchau! Muito obrigado por me utilizar!")) << kelu.row(15);
    auto pane = kelu.cells();
    expect_text(pane, 15, 4, "Tchau! Muito obrigado por me utilizar!", "14 on 1");
    expect_colours(pane, 1, 54, 54, "4 on 2");
    kelu.send_keys({"x"});
    EXPECT_EQ(kelu.wait_for_exit(), 0);
    EXPECT_EQ(kelu.file("modes-after"), kelu.file("modes-before"));
    // The last screen stays: cleared in yellow on blue, the cursor at its top left.
    pane = kelu.cells();
    for (int row = 1; row <= 25; ++row) expect_background(pane, row, 1, 80, 1);
    expect_empty_rows(pane, 1, 25);
    EXPECT_EQ(kelu.cursor(), std::make_pair(1, 1));
}

// ---- the flows -----------------------------------------------------------------------

TEST(UserFlows, WriteADocumentThenOpenItPageByPageAndReturn) {
    // 18 lines: the first page shows 16, the second the last two.
    std::vector<std::string> lines = {"Querido diário, hoje é dia de escrever.", "  dois brancos à frente ficam",
                                      "", "termina com brancos   "};
    for (int n = 5; n <= 18; ++n) lines.push_back("Linha " + std::to_string(n) + ", com vírgula e acento: é");
    const std::string name = "diario";
    const std::string password = "segredo 7";

    TmuxSession kelu(every_cell_drawn());
    ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); })) << kelu.row(1);
    expect_main_screen(kelu.cells(), 0);

    // The name prompt, grey on blue at row 10, column 2, over the main screen.
    kelu.send_keys({"n"});
    const std::string name_prompt = "Digite o nome do arquivo (exemplo - 010198) :  ";
    ASSERT_TRUE(kelu.wait_for_text(10, trimmed(name_prompt))) << kelu.row(10);
    auto pane = kelu.cells();
    expect_colours(pane, 1, 3, 3, "4 on 2");
    expect_text(pane, 10, 2, name_prompt, "7 on 1");
    EXPECT_EQ(kelu.cursor(), std::make_pair(10, 2 + static_cast<int>(name_prompt.size())));
    kelu.type_text(name);
    kelu.send_keys({"Enter"});

    // The notice, then the end-mark hint under the new title; a blank skips each pause.
    const std::string notice = " OBS : o programa emitirá um BIP quando chegar na linha de limite.";
    ASSERT_TRUE(kelu.wait_until([&] { return row_is(kelu, 11, notice); })) << kelu.row(11);
    pane = kelu.cells();
    expect_text(pane, 10, 2, name_prompt + name, "7 on 1");
    expect_text(pane, 11, 1, notice, "7 on 1");
    kelu.send_keys({"Space"});
    const std::string hint = "Para terminar o documento, digite *PH* .";
    ASSERT_TRUE(kelu.wait_for_text(13, hint)) << kelu.row(13);
    pane = kelu.cells();
    expect_text(pane, 13, 10, hint, "15 on 1");
    expect_text(pane, 2, 35, name + ".dir", "4 on 7");
    kelu.send_keys({"Space"});

    // The writing frame: all five letters red, the title, typing from row 4.
    ASSERT_TRUE(kelu.wait_until([&] { return kelu.row(13).empty() && kelu.cursor() == std::make_pair(4, 1); }));
    pane = kelu.cells();
    expect_menu_bar(pane, {{3, "4 on 7"}, {17, "4 on 7"}, {33, "4 on 7"}, {54, "4 on 7"}, {74, "4 on 7"}});
    expect_title(pane, name);
    expect_empty_rows(pane, 3, 25);
    for (int row = 3; row <= 25; ++row) expect_background(pane, row, 1, 80, 1);

    for (std::size_t i = 0; i < lines.size(); ++i) {
        int row = 4 + static_cast<int>(i);
        if (!lines[i].empty()) kelu.type_text(lines[i]);
        kelu.send_keys({"Enter"});
        ASSERT_TRUE(kelu.wait_until([&] { return kelu.cursor() == std::make_pair(row + 1, 1); })) << "line " << i + 1;
        EXPECT_EQ(kelu.row(row), trimmed(lines[i]));
    }
    pane = kelu.cells();
    expect_text(pane, 4, 1, lines[0], "15 on 1");
    expect_text(pane, 21, 1, lines[17], "15 on 1");

    // The end mark, then the password, never shown.
    kelu.type_text("*PH*");
    kelu.send_keys({"Enter"});
    ASSERT_TRUE(kelu.wait_until([&] { return row_is(kelu, 5, "Digite a senha:"); })) << kelu.row(5);
    pane = kelu.cells();
    expect_empty_rows(pane, 3, 4);
    expect_empty_rows(pane, 6, 25);
    expect_text(pane, 5, 1, "Digite a senha: ", "15 on 1");
    EXPECT_EQ(kelu.cursor(), std::make_pair(5, 17));
    kelu.type_text(password);
    kelu.send_keys({"Enter"});

    // The confirmation on row 6, hidden the same way.
    ASSERT_TRUE(kelu.wait_until([&] { return row_is(kelu, 6, "Confirme a senha:"); })) << kelu.row(6);
    pane = kelu.cells();
    EXPECT_EQ(row_text(pane, 5), "Digite a senha:");  // nothing of the password showed
    expect_text(pane, 6, 1, "Confirme a senha: ", "15 on 1");
    expect_empty_rows(pane, 7, 25);
    EXPECT_EQ(kelu.cursor(), std::make_pair(6, 19));
    kelu.type_text(password);
    kelu.send_keys({"Enter"});
    ASSERT_TRUE(kelu.wait_until([&] { return row_is(kelu, 8, last_message); })) << kelu.row(8);
    pane = kelu.cells();
    EXPECT_EQ(row_text(pane, 5), "Digite a senha:");
    EXPECT_EQ(row_text(pane, 6), "Confirme a senha:");
    expect_empty_rows(pane, 7, 7);
    expect_text(pane, 8, 18, "Pressione qualquer tecla para voltar ao KELU", "15 on 1");
    expect_title(pane, name);

    // Sealed on disk, mode 0600, no temporary left; D gives back exactly the lines.
    std::string first_seal = kelu.file(name + ".dir");
    EXPECT_TRUE(is_sealed(first_seal));
    EXPECT_EQ(first_seal.find("Linha"), std::string::npos);
    EXPECT_EQ(fs::status(kelu.folder() + "/" + name + ".dir").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(files_left(kelu), std::set<std::string>{name + ".dir"});
    EXPECT_EQ(deciphered(first_seal, password), plain_form(lines));

    // "A" at the last message returns to the main screen, cleared blue this time, and
    // starts the open command at once.
    kelu.send_keys({"A"});
    ASSERT_TRUE(kelu.wait_until([&] { return row_is(kelu, 5, "    Nome do arquivo à abrir (DIR para listar):"); }))
        << kelu.row(5);
    pane = kelu.cells();
    expect_menu_bar(pane, {{3, "4 on 7"}, {17, "4 on 2"}, {54, "4 on 7"}, {74, "4 on 7"}});
    EXPECT_EQ(row_text(pane, 2), std::string(34, ' ') + " Sem Título");
    expect_text(pane, 5, 5, "Nome do arquivo à abrir (DIR para listar): ", "15 on 1");
    expect_background(pane, 1, 80, 80, 1);
    for (int row = 24; row <= 25; ++row) expect_background(pane, row, 1, 80, 1);
    kelu.type_text(name);
    kelu.send_keys({"Enter"});
    ASSERT_TRUE(kelu.wait_until([&] { return row_is(kelu, 6, "Digite a senha:"); })) << kelu.row(6);
    kelu.type_text(password);
    kelu.send_keys({"Enter"});

    // The first page: 16 lines, then the page prompt on row 21.
    ASSERT_TRUE(kelu.wait_until([&] { return kelu.row(21) == trimmed(page_prompt); })) << kelu.row(21);
    pane = kelu.cells();
    expect_menu_bar(pane, {});
    expect_text(pane, 2, 1, "Página =  1 ", "2 on 1");
    expect_title(pane, name);
    expect_empty_rows(pane, 3, 3);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(row_text(pane, 4 + i), trimmed(lines[i])) << "line " << i + 1;
        if (!lines[i].empty()) expect_text(pane, 4 + i, 1, lines[i], "15 on 1");
    }
    for (int row = 3; row <= 23; ++row) expect_background(pane, row, 1, 80, 1);
    expect_empty_rows(pane, 20, 20);
    expect_text(pane, 21, 1, page_prompt, "2 on 1");
    expect_empty_rows(pane, 22, 25);
    EXPECT_EQ(kelu.cursor(), std::make_pair(21, 1 + static_cast<int>(page_prompt.size())));

    // While it is shown the document's file is as it was: it is deciphered in memory only.
    EXPECT_TRUE(kelu.file(name + ".dir") == first_seal);
    EXPECT_EQ(files_left(kelu), std::set<std::string>{name + ".dir"});

    // Enter turns the page: the last two lines, then the choice line at row 20.
    kelu.send_keys({"Enter"});
    ASSERT_TRUE(kelu.wait_until([&] { return kelu.row(20) == std::string(11, ' ') + choice_line; })) << kelu.row(20);
    pane = kelu.cells();
    expect_menu_bar(pane, {{33, "4 on 7"}});
    expect_text(pane, 2, 1, "Página =  2 ", "2 on 1");
    expect_title(pane, name);
    expect_text(pane, 3, 1, lines[16], "15 on 1");
    expect_text(pane, 4, 1, lines[17], "15 on 1");
    expect_empty_rows(pane, 5, 19);
    expect_text(pane, 20, 12, choice_line, "15 on 1");
    expect_empty_rows(pane, 21, 25);
    for (int row = 3; row <= 25; ++row) expect_background(pane, row, 1, 80, 1);

    // "R": back to the main screen, cleared black, with nothing to seal: the file is
    // still the one the seal wrote.
    kelu.send_keys({"R"});
    ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); })) << kelu.row(1);
    expect_main_screen(kelu.cells(), 0);
    EXPECT_TRUE(kelu.file(name + ".dir") == first_seal);
    EXPECT_EQ(files_left(kelu), std::set<std::string>{name + ".dir"});

    leave(kelu, "r");
    EXPECT_TRUE(kelu.file(name + ".dir") == first_seal);
}

// "n", the name, a blank for each of the two notices: the writing frame waits for line 1.
void start_writing(TmuxSession& kelu, const std::string& name) {
    kelu.send_keys({"n"});
    ASSERT_TRUE(kelu.wait_for_text(10, "Digite o nome do arquivo")) << kelu.row(10);
    kelu.type_text(name);
    kelu.send_keys({"Enter"});
    ASSERT_TRUE(kelu.wait_for_text(11, " OBS :")) << kelu.row(11);
    kelu.send_keys({"Space"});
    ASSERT_TRUE(kelu.wait_for_text(13, "Para terminar o documento")) << kelu.row(13);
    kelu.send_keys({"Space"});
    ASSERT_TRUE(kelu.wait_until([&] { return kelu.row(13).empty() && kelu.cursor() == std::make_pair(4, 1); }));
}

TEST(UserFlows, AConfirmationThatDiffersIsAskedForAgainAndNothingIsSealedMeanwhile) {
    const std::string name = "carta";
    TmuxSession kelu(every_cell_drawn());
    ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); })) << kelu.row(1);
    start_writing(kelu, name);
    kelu.type_text("uma linha só");
    kelu.send_keys({"Enter"});
    kelu.type_text("*PH*");
    kelu.send_keys({"Enter"});
    ASSERT_TRUE(kelu.wait_until([&] { return row_is(kelu, 5, "Digite a senha:"); })) << kelu.row(5);
    kelu.type_text("primeira");
    kelu.send_keys({"Enter"});
    ASSERT_TRUE(kelu.wait_until([&] { return row_is(kelu, 6, "Confirme a senha:"); })) << kelu.row(6);
    EXPECT_EQ(kelu.cursor(), std::make_pair(6, 19));
    kelu.type_text("segunda");
    kelu.send_keys({"Enter"});

    // The notice on row 7, both prompts asked again from row 5; nothing on disk yet.
    ASSERT_TRUE(kelu.wait_until([&] { return row_is(kelu, 7, passwords_differ); })) << kelu.row(7);
    ASSERT_TRUE(kelu.wait_until([&] { return kelu.cursor() == std::make_pair(5, 17); }));
    auto pane = kelu.cells();
    expect_title(pane, name);
    expect_empty_rows(pane, 3, 4);
    expect_text(pane, 5, 1, "Digite a senha: ", "15 on 1");
    expect_empty_rows(pane, 6, 6);
    expect_text(pane, 7, 1, passwords_differ, "15 on 1");
    expect_empty_rows(pane, 8, 25);
    for (int row = 3; row <= 25; ++row) expect_background(pane, row, 1, 80, 1);
    EXPECT_EQ(files_left(kelu).count(name + ".dir"), 0u);

    // The notice stays while the new pair is typed.
    kelu.type_text("certa");
    kelu.send_keys({"Enter"});
    ASSERT_TRUE(kelu.wait_until([&] { return row_is(kelu, 6, "Confirme a senha:"); })) << kelu.row(6);
    pane = kelu.cells();
    expect_text(pane, 7, 1, passwords_differ, "15 on 1");
    EXPECT_EQ(kelu.cursor(), std::make_pair(6, 19));
    kelu.type_text("certa");
    kelu.send_keys({"Enter"});

    // Sealed under the equal pair, the notice row cleared, the last message on row 8.
    ASSERT_TRUE(kelu.wait_until([&] { return row_is(kelu, 8, last_message); })) << kelu.row(8);
    pane = kelu.cells();
    EXPECT_EQ(row_text(pane, 5), "Digite a senha:");
    EXPECT_EQ(row_text(pane, 6), "Confirme a senha:");
    expect_empty_rows(pane, 7, 7);
    expect_background(pane, 7, 1, 80, 1);
    expect_text(pane, 8, 18, "Pressione qualquer tecla para voltar ao KELU", "15 on 1");
    std::string sealed = kelu.file(name + ".dir");
    EXPECT_TRUE(is_sealed(sealed));
    EXPECT_EQ(deciphered(sealed, "certa"), plain_form({"uma linha só"}));
    EXPECT_EQ(files_left(kelu), std::set<std::string>{name + ".dir"});
    kelu.send_keys({"x"});
    ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); })) << kelu.row(1);
    leave(kelu, "r");
}

// 600 lines pasted into a new document: it takes 479, and the rest of the paste is
// dropped, so that neither the password prompt nor the main screen gets any of it.
// Bracketed or bare, a paste run past the limit ends the document at its 479 lines, and
// nothing of what is left of it becomes the password.
TEST(UserFlows, APasteOf600LinesEndsTheDocumentAtTheLimitAndNoMore) {
    for (bool bracketed : {true, false}) {
        SCOPED_TRACE(bracketed ? "bracketed" : "bare");
        const std::string name = "colado";
        TmuxSession kelu(every_cell_drawn());
        ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); })) << kelu.row(1);
        start_writing(kelu, name);
        std::string pasted;
        std::vector<std::string> kept;
        for (int i = 1; i <= 600; ++i) {
            std::string line = "linha " + std::to_string(i) + " de uma nota";
            pasted += line + "\n";
            if (i <= 479) kept.push_back(line);
        }
        if (bracketed) kelu.paste(pasted);
        else kelu.paste_bare(pasted);

        // The password prompt waits: the document is closed with its 479 lines, in its
        // sealed journal only.
        ASSERT_TRUE(kelu.wait_until([&] { return row_is(kelu, 5, "Digite a senha:"); })) << kelu.row(5);
        std::this_thread::sleep_for(500ms);  // time for anything left of the paste to act
        auto pane = kelu.cells();
        expect_text(pane, 5, 1, "Digite a senha: ", "15 on 1");
        expect_empty_rows(pane, 3, 4);
        expect_empty_rows(pane, 6, 25);
        EXPECT_EQ(kelu.cursor(), std::make_pair(5, 17));
        EXPECT_EQ(files_left(kelu), std::set<std::string>{"." + name + ".dir.journal"});

        kelu.type_text("pw");
        kelu.send_keys({"Enter"});
        ASSERT_TRUE(kelu.wait_until([&] { return row_is(kelu, 6, "Confirme a senha:"); })) << kelu.row(6);
        kelu.type_text("pw");
        kelu.send_keys({"Enter"});
        ASSERT_TRUE(kelu.wait_until([&] { return row_is(kelu, 8, last_message); })) << kelu.row(8);
        EXPECT_EQ(deciphered(kelu.file(name + ".dir"), "pw"), plain_form(kept));

        // The main screen waits for a command; no "n" of the paste started another document.
        kelu.send_keys({"x"});
        ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); })) << kelu.row(1);
        std::this_thread::sleep_for(500ms);
        expect_main_screen(kelu.cells(), 1);
        EXPECT_EQ(files_left(kelu), std::set<std::string>{name + ".dir"});
        leave(kelu, "r");

        // Bracketed paste is off again: a paste after the end reaches the terminal bare.
        if (bracketed) {
            kelu.paste("depois");
            ASSERT_TRUE(kelu.wait_until([&] { return kelu.row(1).find("depois") != std::string::npos; })) << kelu.row(1);
            EXPECT_EQ(kelu.row(1), "depois");
        }
    }
}

TEST(UserFlows, AWrongPasswordShowsOnlyTheNoticeAndLeavesTheDocumentAsItWas) {
    const std::string sealed = sealed_document({"O cofre abre com 4-8-15."}, "certa");
    TmuxSession kelu(every_cell_drawn({.files = {{"cofre.dir", sealed}}}));
    ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); })) << kelu.row(1);

    open_with_password(kelu, "cofre", "errada");
    ASSERT_TRUE(kelu.wait_until([&] { return kelu.row(20) == std::string(11, ' ') + choice_line; })) << kelu.row(20);
    auto pane = kelu.cells();
    expect_menu_bar(pane, {{33, "4 on 7"}});
    expect_text(pane, 2, 1, "Página =  1 ", "2 on 1");
    expect_title(pane, "cofre");
    expect_empty_rows(pane, 3, 3);
    expect_text(pane, 4, 1, wrong_password_notice, "15 on 1");
    expect_empty_rows(pane, 5, 19);
    expect_empty_rows(pane, 21, 25);
    EXPECT_EQ(files_left(kelu), std::set<std::string>{"cofre.dir"});

    kelu.send_keys({"r"});
    ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); })) << kelu.row(1);
    expect_main_screen(kelu.cells(), 0);
    EXPECT_EQ(kelu.file("cofre.dir"), sealed);
    EXPECT_EQ(files_left(kelu), std::set<std::string>{"cofre.dir"});

    // The right password still opens it.
    open_with_password(kelu, "cofre", "certa");
    ASSERT_TRUE(kelu.wait_until([&] { return kelu.row(20) == std::string(11, ' ') + choice_line; })) << kelu.row(20);
    EXPECT_EQ(kelu.row(4), "O cofre abre com 4-8-15.");
    kelu.send_keys({"R"});
    ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); })) << kelu.row(1);
    EXPECT_TRUE(is_sealed(kelu.file("cofre.dir")));
}

TEST(UserFlows, PrintingSendsEveryLineToTheFilePrinterWithCrLfInUtf8) {
    const std::string long_line = std::string(79, '=') + "|" + std::string(19, '-') + "|";  // 100 characters
    const std::vector<std::string> lines = {"Aluguel: 900,00", "  Luz, água e gás: 210,50", long_line, "",
                                            "Total até o fim do mês; esqueça a consulta às 15h."};
    // Typed with an accent, the password reaches the cipher commands in code page 437.
    const std::string password = "contas do mês";
    const std::string sealed = sealed_document(lines, to_cp437(password));
    TmuxSession kelu(every_cell_drawn({.environment = {{"KELU_PRINTER", "impressora.txt"}}, .files = {{"contas.dir", sealed}}}));
    ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); })) << kelu.row(1);

    open_with_password(kelu, "contas", password);
    // The long line takes two rows, so the choice line covers nothing of the text.
    ASSERT_TRUE(kelu.wait_until([&] { return kelu.row(20) == std::string(11, ' ') + choice_line; })) << kelu.row(20);
    auto pane = kelu.cells();
    EXPECT_EQ(row_text(pane, 4), lines[0]);
    EXPECT_EQ(row_text(pane, 5), lines[1]);
    EXPECT_EQ(row_text(pane, 6), long_line.substr(0, 80));
    EXPECT_EQ(row_text(pane, 7), long_line.substr(80));
    EXPECT_EQ(row_text(pane, 8), "");
    EXPECT_EQ(row_text(pane, 9), lines[4]);
    EXPECT_EQ(kelu.file("impressora.txt"), "");

    // "I": the letter highlighted and the confirmation box, red on green.
    kelu.send_keys({"i"});
    const std::string box[] = {"                  o KELU vai imprimir              ",
                               " o arquivo , antes verifique se está tudo          ",
                               " correto, impressora ligada, etc... Pressione A    ",
                               " para imprimir ou B para cancelar e voltar ao KELU."};
    ASSERT_TRUE(kelu.wait_until([&] { return kelu.row(13).find("para imprimir ou B") != std::string::npos; }))
        << kelu.row(13);
    pane = kelu.cells();
    expect_menu_bar(pane, {{33, "4 on 2"}});
    expect_title(pane, "contas");
    for (int i = 0; i < 4; ++i) expect_text(pane, 10 + i, 20, box[i], "4 on 2");
    expect_background(pane, 10, 1, 19, 1);
    expect_background(pane, 10, 71, 80, 1);
    EXPECT_EQ(row_text(pane, 9), lines[4]);  // the page stays around the box
    expect_text(pane, 20, 12, choice_line, "15 on 1");
    EXPECT_EQ(kelu.cursor(), std::make_pair(14, 1));

    // "A" prints, seals the document again and asks for a key.
    kelu.send_keys({"a"});
    const std::string ok_prompt = "OK - Pressione uma tecla para retornar ao KELU.? ";
    ASSERT_TRUE(kelu.wait_until([&] { return kelu.row(17) == trimmed(ok_prompt); })) << kelu.row(17);
    pane = kelu.cells();
    expect_text(pane, 17, 1, ok_prompt, "4 on 2");
    EXPECT_EQ(kelu.cursor(), std::make_pair(17, 1 + static_cast<int>(ok_prompt.size())));
    // A file gets UTF-8: cat shows the accents as they were typed.
    EXPECT_EQ(kelu.file("impressora.txt"), "Aluguel: 900,00\r\n  Luz, água e gás: 210,50\r\n" +
                                               long_line.substr(0, 80) + "\r\n" + long_line.substr(80) + "\r\n" +
                                               "\r\nTotal até o fim do mês; esqueça a consulta às 15h.\r\n");
    std::string resealed = kelu.file("contas.dir");
    EXPECT_TRUE(is_sealed(resealed));
    EXPECT_EQ(deciphered(resealed, to_cp437(password)), plain_form(lines));

    // Enter: the main screen, cleared green.
    kelu.send_keys({"Enter"});
    ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); })) << kelu.row(1);
    expect_main_screen(kelu.cells(), 2);
    EXPECT_EQ(files_left(kelu), (std::set<std::string>{"contas.dir", "impressora.txt"}));
    EXPECT_EQ(fs::status(kelu.folder() + "/impressora.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    leave(kelu, "R");
}

// With no printer set, the first of lp and lpr on PATH gets the job, in UTF-8: the
// accents and the box as cat shows them, each line ended by CR LF.
TEST(UserFlows, WithoutAPrinterSetTheFirstSpoolerOnPathPrintsInUtf8) {
    const std::vector<std::string> lines = {"Esqueça a consulta às 15h, à direita.", "╔══════╗", "║ nota ║", "╚══════╝"};
    const std::string sealed = sealed_document(lines, "senha");
    std::string printed;
    for (const std::string& line : lines) printed += line + "\r\n";

    const struct {
        std::vector<std::string> spoolers;  // on PATH, and nothing else
        std::string printing;
    } cases[] = {{{"lp", "lpr"}, "lp"}, {{"lpr"}, "lpr"}};
    for (const auto& c : cases) {
        // Each stand-in keeps its job in a file of its own name: the bytes, then its
        // arguments; PATH holds them only, so no real spooler of this machine can answer.
        test::TempFolder bin(test::TempFolder::aside, "kelu-spool-");
        for (const std::string& name : c.spoolers)
            bin.write(name, "#!/bin/sh\n/bin/cat >> '" + bin.path(name + ".job") + "'\necho \"[$*]\" >> '" +
                                bin.path(name + ".job") + "'\n",
                      0755);
        TmuxSession kelu(every_cell_drawn(
            {.environment = {{"KELU_PRINTER", ""}, {"PATH", bin.path()}}, .files = {{"nota.dir", sealed}}}));
        ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); })) << kelu.row(1);
        open_with_password(kelu, "nota", "senha");
        ASSERT_TRUE(kelu.wait_until([&] { return kelu.row(20) == std::string(11, ' ') + choice_line; }))
            << kelu.row(20);
        EXPECT_EQ(row_text(kelu.cells(), 5), lines[1]) << "the box as the screen shows it";
        kelu.send_keys({"i"});
        ASSERT_TRUE(kelu.wait_until([&] { return kelu.row(13).find("para imprimir ou B") != std::string::npos; }));
        kelu.send_keys({"a"});
        ASSERT_TRUE(kelu.wait_until([&] { return kelu.row(17).starts_with("OK - Pressione"); })) << kelu.row(17);
        // One job, with no arguments; the other spooler gets nothing.
        EXPECT_EQ(test::read_bytes(bin.path(c.printing + ".job")), printed + "[]\n") << c.printing;
        for (const std::string& name : c.spoolers)
            EXPECT_EQ(bin.exists(name + ".job"), name == c.printing) << name;
        kelu.send_keys({"Enter"});
        ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); })) << kelu.row(1);
        leave(kelu, "R");
    }
}

// The lines of the shipped help.dir that stand between double quotes, in code page 437:
// the first and the last line of the help.
std::pair<std::string, std::string> quoted_help_ends() {
    std::string help = test::read_bytes(KELU_STAGE_DIR "/share/kelu/help.dir");
    std::string first = help.substr(0, help.find("\r\n"));
    std::string rest = help.substr(0, help.size() - 2);
    std::string last = rest.substr(rest.rfind("\r\n") + 2);
    auto inner = [](const std::string& line) {
        EXPECT_TRUE(line.size() >= 2 && line.front() == '"' && line.back() == '"') << line;
        return line.substr(1, line.size() - 2);
    };
    return {inner(first), inner(last)};
}

// Pages through a view whose first page is showing, pressing Enter at each page
// prompt, until the choice line comes; gives the number of pages.
int page_through(TmuxSession& kelu, const std::string& last_line) {
    int page = 1;
    for (;;) {
        // The prompt of a full page is on row 21, lower when a line took two rows.
        bool choice = false;
        bool shown = kelu.wait_until([&] {
            auto pane = kelu.cells();
            choice = row_text(pane, 20) == std::string(11, ' ') + choice_line;
            for (int row = 21; row <= 25 && !choice; ++row)
                if (row_text(pane, row) == trimmed(page_prompt)) return true;
            return choice;
        });
        if (!shown) ADD_FAILURE() << "neither the page prompt nor the choice on page " << page;
        if (choice || !shown) break;
        kelu.send_keys({"Enter"});
        ++page;
        std::string header = "Página =  " + std::to_string(page) + " ";
        if (!kelu.wait_until([&] { return (kelu.row(2) + " ").starts_with(header); })) {
            ADD_FAILURE() << "page " << page << " has not come: " << kelu.row(2);
            break;
        }
    }
    auto pane = kelu.cells();
    expect_menu_bar(pane, {{33, "4 on 7"}});
    expect_text(pane, 2, 1, "Página =  " + std::to_string(page) + " ", "2 on 1");
    expect_title(pane, "help");
    bool last_shown = false;
    for (int row = 3; row <= 24; ++row) last_shown = last_shown || row_text(pane, row) == last_line;
    EXPECT_TRUE(last_shown) << "the help's last line on its last page";
    return page;
}

TEST(UserFlows, HelpWithQuestionMarkAndSlashShowsTheShippedHelpPageByPage) {
    const std::string help_before = test::read_bytes(KELU_STAGE_DIR "/share/kelu/help.dir");
    auto [first_line, last_line] = quoted_help_ends();
    TmuxSession kelu(every_cell_drawn());
    ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); })) << kelu.row(1);

    // "?": no prompt, the first page of help.dir at once.
    kelu.send_keys({"?"});
    ASSERT_TRUE(kelu.wait_until([&] { return kelu.row(21) == trimmed(page_prompt); })) << kelu.row(21);
    auto pane = kelu.cells();
    expect_menu_bar(pane, {});
    expect_text(pane, 2, 1, "Página =  1 ", "2 on 1");
    expect_title(pane, "help");
    EXPECT_EQ(row_text(pane, 4), trimmed(to_utf8(first_line)));
    expect_text(pane, 21, 1, page_prompt, "2 on 1");
    int pages = page_through(kelu, trimmed(to_utf8(last_line)));
    EXPECT_GE(pages, 2);

    kelu.send_keys({"r"});
    ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); })) << kelu.row(1);
    expect_main_screen(kelu.cells(), 0);

    // "/": the same help; Enters typed ahead turn the pages as their prompts come.
    kelu.send_keys({"/"});
    ASSERT_TRUE(kelu.wait_until([&] { return kelu.row(2).starts_with("Página =  1"); })) << kelu.row(2);
    pane = kelu.cells();
    expect_menu_bar(pane, {});
    expect_title(pane, "help");
    for (int i = 1; i < pages; ++i) kelu.send_keys({"Enter"});
    ASSERT_TRUE(kelu.wait_until([&] { return kelu.row(20) == std::string(11, ' ') + choice_line; })) << kelu.row(20);
    EXPECT_TRUE(kelu.row(2).starts_with("Página =  " + std::to_string(pages) + " ")) << kelu.row(2);

    // "I" then "B": nothing printed, back to the main screen cleared black.
    kelu.send_keys({"I"});
    ASSERT_TRUE(kelu.wait_until([&] { return kelu.row(10).find("o KELU vai imprimir") != std::string::npos; }));
    expect_title(kelu.cells(), "help");
    kelu.send_keys({"b"});
    ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); })) << kelu.row(1);
    expect_main_screen(kelu.cells(), 0);

    // The help is never sealed or changed, and no file is made for it.
    EXPECT_EQ(test::read_bytes(KELU_STAGE_DIR "/share/kelu/help.dir"), help_before);
    EXPECT_EQ(files_left(kelu), std::set<std::string>{});
}

// The listing menu: its texts white on black, the rest of the screen as the clear left it.
void expect_listing_menu(const Pane& pane, int background) {
    const std::pair<int, std::pair<int, std::string>> texts[] = {
        {2, {20, " Escolha como você quer listar:"}},
        {5, {5, "1) Listar no diretório presente  "}},
        {6, {5, "2) Listar em todo o Disco Rígido "}},
        {7, {5, "3) Retornar ao KELU.             "}},
    };
    for (int row = 1; row <= 25; ++row) {
        int from = 81;
        int to = 80;
        for (const auto& [text_row, place] : texts)
            if (text_row == row) {
                from = place.first;
                to = from + static_cast<int>(letters(place.second)) - 1;
                expect_text(pane, row, from, place.second, "15 on 0");
            }
        expect_background(pane, row, 1, from - 1, background);
        expect_background(pane, row, to + 1, 80, background);
    }
    for (int row : {1, 3, 4}) EXPECT_EQ(row_text(pane, row), "") << "row " << row;
    expect_empty_rows(pane, 8, 25);
}

TEST(UserFlows, DirListsTheDocumentsWithTheShippedListBat) {
    TmuxSession kelu(every_cell_drawn({.files = {{"notas.dir", "KELUSEAL, say"}, {"lembrete.DIR", "KELUSEAL too"}}}));
    ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); })) << kelu.row(1);

    kelu.send_keys({"A"});
    ASSERT_TRUE(kelu.wait_until([&] { return row_is(kelu, 5, "    Nome do arquivo à abrir (DIR para listar):"); }))
        << kelu.row(5);
    kelu.type_text("dir");
    kelu.send_keys({"Enter"});

    // On a blue screen at first; no password is asked.
    ASSERT_TRUE(kelu.wait_until([&] { return kelu.row(7).find("3) Retornar ao KELU.") != std::string::npos; }))
        << kelu.row(7);
    expect_listing_menu(kelu.cells(), 1);

    // "1": the digit red on green and list.bat's listing below the menu.
    kelu.send_keys({"1"});
    ASSERT_TRUE(kelu.wait_until([&] {
        for (int row = 6; row <= 25; ++row)
            if (kelu.row(row).find("Pressione qualquer tecla para voltar ao menu.") != std::string::npos) return true;
        return false;
    }));
    auto pane = kelu.cells();
    expect_text(pane, 5, 5, "1", "4 on 2");
    EXPECT_TRUE(row_text(pane, 6).starts_with(" Documentos nesta pasta: ")) << row_text(pane, 6);
    int shown = 0;
    for (int row = 7; row <= 25; ++row) {
        std::string text = row_text(pane, row);
        shown += text.starts_with("   notas.dir ") || text.starts_with("   lembrete.DIR ");
    }
    EXPECT_EQ(shown, 2);

    // A key ends the wait (an ignored one: the menu stays), the menu comes back on green.
    kelu.send_keys({"x"});
    ASSERT_TRUE(kelu.wait_until([&] { return pc_colour(kelu.cells()[0][0].bg) == 2 && kelu.row(6).starts_with("    2)"); }));
    expect_listing_menu(kelu.cells(), 2);

    // "3": the main screen, cleared black.
    kelu.send_keys({"3"});
    ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); })) << kelu.row(1);
    expect_main_screen(kelu.cells(), 0);
    EXPECT_EQ(kelu.file("notas.dir"), "KELUSEAL, say");
    EXPECT_EQ(files_left(kelu), (std::set<std::string>{"lembrete.DIR", "notas.dir"}));
    leave(kelu, "r");
}

}  // namespace
}  // namespace kelu::terminal_test
