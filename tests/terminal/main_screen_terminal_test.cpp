// The installed program in a real terminal: the main screen, leaving, the break and
// the terminal left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "pane_checks.h"
#include "tmux_session.h"

// POSIX leaves the declaration of environ to the program. The last test passes it to posix_spawn,
// so the child runs in this process's environment.
extern char** environ;

namespace kelu::terminal_test {
namespace {

TEST(RealTerminal, MainScreenShowsTheFrameAndIgnoresIAndAltWithCommandKeys) {
    TmuxSession kelu;
    ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); })) << kelu.row(1);

    auto pane = kelu.cells();
    // Columns count from 1 and both ends are included. The single cells at 3, 17, 54 and 74 are
    // the marked command keys: the N of Novo, the A of Abrir, the final r of Sair and the ? in
    // brackets.
    expect_colours(pane, 1, 1, 2, "0 on 7");
    expect_colours(pane, 1, 3, 3, "4 on 7");
    expect_colours(pane, 1, 4, 16, "0 on 7");
    expect_colours(pane, 1, 17, 17, "4 on 7");
    expect_colours(pane, 1, 18, 53, "0 on 7");  // the I of Imprimir, column 33, stays black
    expect_colours(pane, 1, 54, 54, "4 on 7");
    expect_colours(pane, 1, 55, 73, "0 on 7");
    expect_colours(pane, 1, 74, 74, "4 on 7");
    expect_colours(pane, 1, 75, 75, "0 on 7");
    // The four "U" cells are grey on grey: the letters are in the pane's text though they cannot
    // be seen.
    expect_colours(pane, 1, 76, 79, "7 on 7");
    // row() drops trailing blanks, so the blank in column 46 shows only in the colour check below:
    // the title text fills 35 to 45, its coloured field 35 to 46.
    EXPECT_EQ(kelu.row(2), std::string(34, ' ') + " Sem Título");
    expect_colours(pane, 2, 35, 46, "4 on 7");
    expect_background(pane, 2, 1, 34, 1);
    EXPECT_EQ(kelu.cursor(), std::make_pair(1, 1));

    // M- is tmux's name for Alt. Without Alt, the keys n, a, r and ? are commands of this screen.
    kelu.send_keys({"i", "I", "M-/", "M-?", "M-n", "M-a", "M-r"});
    // Nothing is expected to change, so there is no condition to wait for. Without the pause the
    // second capture could come before a wrong reaction shows.
    std::this_thread::sleep_for(500ms);
    auto after = kelu.cells();
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            const PaneCell& was = pane[row][column];
            const PaneCell& is = after[row][column];
            EXPECT_TRUE(was.ch == is.ch && was.fg == is.fg && was.bg == is.bg) << "row " << row + 1 << ", column " << column + 1;
        }
    EXPECT_EQ(kelu.cursor(), std::make_pair(1, 1));
    EXPECT_FALSE(kelu.status());
}

TEST(RealTerminal, FarewellEndsWithStatusZeroAndLeavesItsScreen) {
    TmuxSession kelu;
    ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); }));
    kelu.send_keys({"r"});
    ASSERT_TRUE(kelu.wait_for_text(15, "   Tchau! Muito obrigado por me utilizar!")) << kelu.row(15);
    auto pane = kelu.cells();
    // The text starts with three blanks, so its 38 letters fill columns 4 to 41.
    expect_colours(pane, 15, 4, 41, "14 on 1");
    // The r of Sair, the key just pressed, now stands on background 2 instead of 7.
    expect_colours(pane, 1, 54, 54, "4 on 2");

    // The farewell lasts three seconds; the limit only guards against a hang.
    EXPECT_EQ(kelu.wait_for_exit(8s), 0);
    // The shell writes modes-after before it puts the status in place, so the file is complete
    // once wait_for_exit has given a value.
    EXPECT_EQ(kelu.file("modes-after"), kelu.file("modes-before"));

    // The last screen, cleared blue, stays with the cursor at its top left.
    pane = kelu.cells();
    for (int row = 1; row <= 25; ++row) expect_background(pane, row, 1, 80, 1);
    EXPECT_EQ(kelu.row(15), "");
    EXPECT_EQ(kelu.cursor(), std::make_pair(1, 1));
}

TEST(RealTerminal, CtrlCShowsBreakAndEndsWithStatusOneAfterAKey) {
    TmuxSession kelu;
    ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); }));
    kelu.send_keys({"C-c"});
    ASSERT_TRUE(kelu.wait_for_text(2, "Hit any key to return to system")) << kelu.row(2);
    EXPECT_EQ(kelu.row(1).substr(0, 7), "*Break*");
    EXPECT_EQ(kelu.row(2).substr(0, 31), "Hit any key to return to system");
    EXPECT_FALSE(kelu.status());

    // One key press might come too early and be dropped, so the key is repeated until the program
    // ends.
    EXPECT_EQ(press_until_exit(kelu, "x"), 1);
    EXPECT_EQ(kelu.file("modes-after"), kelu.file("modes-before"));

    // The report stays on the screen over what the main screen left.
    EXPECT_EQ(kelu.row(1).substr(0, 7), "*Break*");
    EXPECT_EQ(kelu.row(2).substr(0, 31), "Hit any key to return to system");
    // The prompt covers only the first 31 cells of row 2, so the title from column 35 on is still
    // there.
    EXPECT_NE(kelu.row(2).find(" Sem Título"), std::string::npos);
    auto pane = kelu.cells();
    for (int row = 3; row <= 23; ++row) expect_background(pane, row, 1, 80, 1);
    // Rows 24 and 25 and column 80 lie outside the blue work area. Here they keep background 0,
    // whereas the farewell leaves them blue.
    for (int row = 24; row <= 25; ++row) expect_background(pane, row, 1, 80, 0);
    expect_background(pane, 1, 80, 80, 0);
    EXPECT_EQ(kelu.cursor(), std::make_pair(3, 1));
}

TEST(RealTerminal, WithOutputRedirectedTheReportGoesThereAndNothingWaits) {
    // The redirection covers standard output only. The main screen must still appear in the pane.
    TmuxSession kelu("> out.txt");
    ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); }));
    kelu.send_keys({"C-c"});
    // No key is sent after the break: a program that waited for one would run into the limit and
    // give no status.
    EXPECT_EQ(kelu.wait_for_exit(), 1);
    EXPECT_NE(kelu.file("out.txt").find("*Break*"), std::string::npos);
    EXPECT_EQ(kelu.file("out.txt").find("Hit any key"), std::string::npos);
    EXPECT_EQ(kelu.file("modes-after"), kelu.file("modes-before"));
}

TEST(RealTerminal, SmallTerminalShowsANoticeUntilResized) {
    TmuxSession kelu;
    ASSERT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); }));
    // The notice has 57 characters, so it still fits on one row of 60.
    kelu.resize(60, 20);
    EXPECT_TRUE(kelu.wait_until([&] { return kelu.row(1) == "KELU precisa de um terminal de 80 x 25; aumente a janela."; }))
        << kelu.row(1);
    // cells() reads 25 rows of 80 whatever the window's size, so the checks below see the upper
    // left part of the larger window.
    kelu.resize(90, 30);
    EXPECT_TRUE(kelu.wait_until([&] { return shows_main_screen(kelu); })) << kelu.row(1);
    EXPECT_EQ(kelu.row(2), std::string(34, ' ') + " Sem Título");
    EXPECT_FALSE(kelu.status());
}

TEST(RealTerminal, WithoutAnyTerminalItSaysSoAndEnds) {
    test::TempFolder folder(test::TempFolder::aside, "kelu-no-terminal-");
    std::string errors = folder.path("errors");

    // A new session has no controlling terminal; input and output are not terminals.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    char program[] = KELU_STAGE_DIR "/bin/kelu";
    char* argv[] = {program, nullptr};
    pid_t pid;
    // posix_spawn returns the error number itself, so 0 is its one good result.
    ASSERT_EQ(posix_spawn(&pid, program, &actions, &attributes, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);

    // The exit code has a meaning only after a normal end; a death by signal fails here first.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::stringstream message;
    message << std::ifstream(errors).rdbuf();
    EXPECT_EQ(message.str(), "KELU precisa de um terminal, e este processo não tem nenhum.\n");
}

}  // namespace
}  // namespace kelu::terminal_test
