#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/text/cp437.h"
#include "console/disk/install_layout.h"
#include "console/model/keys/keys.h"
#include "main_screen/main_loop.h"
#include "support/screen/console_view.h"
#include "support/screen/reading_fixture.h"
#include "support/screen/screen_probe.h"

namespace kelu {
namespace {

using test::read_bytes;
using test::row_text;
using test::row_trimmed;

// The lines of the shipped help.dir as a reader should see them: one a line,
// without the double quotes that keep commas and indentation.
std::vector<std::string> shipped_lines() {
    std::vector<std::string> lines;
    std::string bytes = read_bytes(share_dir() + "/help.dir");
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (line.size() >= 2 && line.front() == '"' && line.back() == '"') line = line.substr(1, line.size() - 2);
        lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

class ShowHelp : public test::ReadingTest {
protected:
    ShowHelp() { test::write_recording_command("C"); }

    // Runs the main screen until the script ends.
    void run() { EXPECT_THROW(main_screen(console, state), ScriptEnded); }
    void turn_all_pages() {
        for (std::size_t k = 17; k <= shipped_lines().size(); k += 17) device.type(keys::enter);
    }
    std::string row(int r) { return row_trimmed(screen_of(console), r); }

    const std::string shipped = read_bytes(share_dir() + "/help.dir");
};

TEST_F(ShowHelp, ShippedHelpIsTwoToFourPagesOfWholeLines) {
    std::vector<std::string> lines = shipped_lines();
    EXPECT_GE(lines.size(), 17u);
    EXPECT_LE(lines.size(), 67u);
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 80u) << line;  // one row each, nothing wraps
        EXPECT_EQ(line.find('"'), std::string::npos) << line;
    }
}

TEST_F(ShowHelp, BothKeysShowTheFirstPageAtOnce) {
    for (const char* key : {"?", "/"}) {
        SCOPED_TRACE(key);
        device.type(key);
        run();  // ends at the first page prompt: nothing asked before it
        const Screen& screen = screen_of(console);
        EXPECT_EQ(row_text(screen, 2, 1, 12), "Página =  1 ");
        EXPECT_EQ(row_text(screen, 2, 35, 42), "help.dir");
        EXPECT_TRUE(test::cells_coloured(screen, 2, 35, 42, 4, 7));
        EXPECT_EQ(row(21), "Pressione ENTER para continuar ...?");
        EXPECT_EQ(state.open_name, "help");
        console.close_file(2);
    }
}

// The viewer's pages (16 lines, then 17 each) fall on the help's sections: each page
// opens with its heading and ends with the last line of its section.
TEST_F(ShowHelp, EachPageOfTheShippedHelpIsOneWholeSection) {
    struct Page {
        const char* first;
        const char* last;
    };
    const Page pages[] = {
        {"KELU - seus documentos particulares, cifrados no disco", "Segue cada comando."},
        {"NOVO DOCUMENTO (tecla N)", "Bad file name."},
        {"ABRIR UM DOCUMENTO (tecla A)", "3  volta à tela principal"},
        {"IMPRIMIR OU RETORNAR", "Alt+tecla nunca é comando."},
    };
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page + 1);
        device.type("?");
        for (int turned = 0; turned < page; ++turned) device.type(keys::enter);
        run();  // at the page's prompt, or at the choice after the last page
        const int first_row = page == 0 ? 4 : 3;
        const int last_row = page == 3 ? 18 : 19;  // the prompt comes under a blank row
        EXPECT_EQ(row(first_row).substr(row(first_row).find_first_not_of(' ')), pages[page].first);
        const std::string last = row(last_row);
        EXPECT_GE(last.size(), std::string(pages[page].last).size()) << last;
        EXPECT_EQ(last.substr(last.size() - std::min(last.size(), std::string(pages[page].last).size())), pages[page].last);
        console.close_file(2);
    }
}

TEST_F(ShowHelp, ViewerShowsEveryLineOfTheShippedFileWhole) {
    device.type("?");
    turn_all_pages();
    device.type("R");
    run();
    std::vector<std::string> lines = shipped_lines();
    ASSERT_EQ(state.read_count, static_cast<long>(lines.size()));
    for (std::size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(state.help_lines.get(static_cast<long>(k) + 1), lines[k]);
}

TEST_F(ShowHelp, HelpInTheCurrentFolderComesFirst) {
    test::write_bytes("help.dir", "\"local, help\"\r\n");
    device.type("?R");
    run();
    EXPECT_EQ(state.read_count, 1);
    EXPECT_EQ(state.help_lines.get(1), "local, help");
    EXPECT_EQ(read_bytes("help.dir"), "\"local, help\"\r\n");
}

// A help.dir that someone else could have put or changed is not shown: the installed one is.
TEST_F(ShowHelp, HelpInTheCurrentFolderOnlyWhenPrivate) {
    struct Case {
        const char* what;
        unsigned file_mode;
        unsigned folder_mode;
        bool another_users;
        bool shown;
    };
    const Case cases[] = {
        {"the user's own", 0600, 0700, false, true},
        {"writable by others", 0666, 0700, false, false},
        {"writable by the group", 0620, 0700, false, false},
        {"in a folder others may write", 0600, 0703, false, false},
        {"another user's", 0644, 0700, true, false},
    };
    const std::string planted = "\"AJUDA FALSA: digite sua senha\"\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.another_users && geteuid() != 0) continue;  // chown needs root
        test::write_bytes("help.dir", planted);
        ASSERT_EQ(chmod("help.dir", c.file_mode), 0);
        if (c.another_users) {
            ASSERT_EQ(chown("help.dir", 65534, 65534), 0);
        }
        ASSERT_EQ(chmod(folder.path().c_str(), c.folder_mode), 0);
        device.type("?");
        turn_all_pages();
        device.type("R");
        run();
        ASSERT_EQ(chmod(folder.path().c_str(), 0700), 0);
        EXPECT_EQ(state.help_lines.get(1), c.shown ? "AJUDA FALSA: digite sua senha" : shipped_lines()[0]);
        EXPECT_EQ(read_bytes("help.dir"), planted);
        ASSERT_EQ(unlink("help.dir"), 0);
    }
}

TEST_F(ShowHelp, ChoiceLineComesUnderTheHelpTitle) {
    device.type("?");
    turn_all_pages();
    run();
    EXPECT_EQ(row_text(screen_of(console), 2, 35, 42), "help.dir");
    EXPECT_EQ(row_text(screen_of(console), 20, 12, 67), " I - > Imprimir o documento        R - Retornar ao KELU.");
}

// Each way back: the next main screen's rows 24-25, and nothing done to help.dir.
struct WayBack {
    const char* keys;
    int foreground;  // of rows 24 and 25 on the next main screen: the colours of its clear
    int background;
    bool prints;
};

class ShowHelpWayBack : public ShowHelp, public ::testing::WithParamInterface<WayBack> {};

TEST_P(ShowHelpWayBack, LeavesHelpDirAndTheDocumentAlone) {
    state.document_lines.set(1, "last document");
    device.type("?");
    turn_all_pages();
    device.type(GetParam().keys);
    run();
    const Screen& screen = screen_of(console);
    EXPECT_EQ(row_text(screen, 2, 35, 46), " Sem Título ");  // the main screen again
    for (int r : {24, 25})
        EXPECT_TRUE(test::cells_coloured(screen, r, 1, 80, GetParam().foreground, GetParam().background))
            << test::colours_at(screen, r, 1);
    EXPECT_EQ(read_bytes(share_dir() + "/help.dir"), shipped);
    EXPECT_FALSE(test::file_exists("C.log"));
    EXPECT_EQ(state.document_lines.get(1), "last document");
    EXPECT_EQ(state.line_count, 0);
    if (GetParam().prints) {
        // The file printer gets UTF-8.
        std::string expected;
        for (const std::string& line : shipped_lines()) expected += cp437_to_utf8(line) + "\r\n";
        EXPECT_EQ(printed(), expected);
    } else {
        EXPECT_FALSE(test::file_exists(folder.path() + "/printer.out"));
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, ShowHelpWayBack,
                         ::testing::Values(WayBack{"R", 15, 0, false}, WayBack{"r", 15, 0, false},
                                           WayBack{"IB", 15, 0, false}, WayBack{"ib", 15, 0, false},
                                           WayBack{"IA\r", 4, 2, true}),
                         [](const auto& info) { return test::key_name(info.param.keys); });

}  // namespace
}  // namespace kelu
