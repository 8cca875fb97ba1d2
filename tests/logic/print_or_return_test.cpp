/*
 * Runs view_pages and then print_or_return over a document held in memory, with scripted keys, and
 * checks the choice line, the confirmation box, the printed text and the calls of the cipher
 * command C. A test queues its keys first and then calls view_and_choose, which prepares doc.dir,
 * opens it as file 2 and lets both functions share state.document_lines. Where the keys run out,
 * ScriptEnded stops the run at the prompt then waiting, so the screen can be examined there. Fake
 * C and D commands log their calls, and the seal is judged by that log.
 */
#include <gtest/gtest.h>

#include "console/model/keys/keys.h"
#include "reading/print_or_return.h"
#include "reading/view_pages.h"
#include "support/screen/console_view.h"
#include "support/screen/reading_fixture.h"
#include "support/screen/screen_probe.h"

namespace kelu {
namespace {

using test::file_exists;
using test::logged_calls;
using test::quoted_lines;
using test::read_bytes;
using test::row_text;
using test::row_trimmed;

// Compared with rows 10 to 13, columns 20 to 70, so each string must fill 51 cells; the padding
// spaces at both ends are part of the match.
const char* const box[] = {
    "                  o KELU vai imprimir              ",
    " o arquivo , antes verifique se está tudo          ",
    " correto, impressora ligada, etc... Pressione A    ",
    " para imprimir ou B para cancelar e voltar ao KELU.",
};
const std::string choice_line = " I - > Imprimir o documento        R - Retornar ao KELU.";
const std::string final_prompt = "OK - Pressione uma tecla para retornar ao KELU.?";

// Sealed and plain both go through D and differ in its exit status; help skips D and makes the
// last argument of print_or_return false.
enum class Opened { help, sealed, plain };

class PrintOrReturn : public test::ReadingTest {
protected:
    // C is in place before any keys are played, so a seal that should not happen would show up in
    // C.log.
    PrintOrReturn() { test::write_recording_command("C"); }

    // Views doc.dir (lines typed for the page prompts come first), then chooses. A
    // document is unsealed first, by a D that finds it sealed or plain; the help is read
    // from the disk.
    void view_and_choose(const std::string& bytes, Opened opened) {
        // The space in the password shows in the log whether C received it whole.
        state.password = Text("s3 cret");
        if (opened == Opened::help) {
            open_as_file_2("doc", bytes);
        } else {
            // Status 4 is D's answer for a document that is not sealed; with 0 the same readable
            // bytes count as deciphered.
            test::write_recording_command("D", opened == Opened::plain ? 4 : 0);
            test::write_bytes("doc.dir", bytes);
            state.open_name = "doc";
            state.found_plain = console.unseal_document("doc", state.password) == DocumentFound::plain;
            console.open_for_reading("doc.dir", 2);
            console.set_colors(15, 1);
        }
        // The lines this call stores are the ones the next call prints, so the order matters and a
        // line the view did not read cannot reach the printer.
        view_pages(console, state, state.document_lines);
        print_or_return(console, state, state.document_lines, opened != Opened::help);
    }
    std::string row(int r) { return row_trimmed(screen_of(console), r); }
    // File 2 is free again: it can be opened once more.
    void expect_file_2_closed() {
        console.open_for_reading("doc.dir", 2);
        // Freed again because the tests that loop open file 2 once more on their next pass.
        console.close_file(2);
    }
    // These are the colours left set for the next text, not those of a cell already drawn.
    void expect_colours(int fg, int bg) {
        EXPECT_EQ(screen_of(console).foreground(), fg);
        EXPECT_EQ(screen_of(console).background(), bg);
    }
    // The whole log is compared, so a second run of C fails as surely as none; a test that loops
    // must empty C.log before each pass.
    void expect_sealed_once() {
        EXPECT_EQ(logged_calls("C"), std::vector<std::string>{"C --code-page 437 --password-fd 3 s3 cret"});
        EXPECT_EQ(state.document_lines.get(1), "");  // wiped on the way back
    }

    // A comma, an empty line and leading spaces: each must survive the reading as part of its own
    // line, shown on rows 4 to 6.
    const std::string three = quoted_lines({"one, two", "", "  three"});
};

TEST_F(PrintOrReturn, ChoiceLineStandsOverTheLastPage) {
    // No key is queued: three lines fit on one page, so the script ends at the choice itself.
    EXPECT_THROW(view_and_choose(three, Opened::plain), ScriptEnded);
    const Screen& screen = screen_of(console);
    EXPECT_EQ(row_text(screen, 20, 12, 67), choice_line);
    EXPECT_TRUE(test::cells_coloured(screen, 20, 12, 67, 15, 1));
    EXPECT_EQ(row_text(screen, 2, 35, 41), "doc.dir");
    EXPECT_EQ(row(4), "one, two");
    EXPECT_EQ(row(6), "  three");
    EXPECT_TRUE(logged_calls("C").empty());
}

// A document opened sealed lies on disk as it was: the return runs no cipher command.
TEST_F(PrintOrReturn, ReturnOfASealedDocumentSealsNothing) {
    // Return at once; print, then cancel at the box; print, confirm, and answer the final prompt
    // with Enter.
    for (const char* path : {"R", "IB", "IA\r"}) {
        SCOPED_TRACE(path);
        device.type(path);
        view_and_choose(three, Opened::sealed);
        expect_file_2_closed();
        EXPECT_TRUE(logged_calls("C").empty());
        EXPECT_EQ(read_bytes("doc.dir"), three);
        EXPECT_EQ(state.document_lines.get(1), "");  // wiped on the way back
        EXPECT_EQ(state.line_count, 0);
    }
}

TEST_F(PrintOrReturn, ReturnClosesAndSealsADocumentFoundPlain) {
    for (const char* key : {"R", "r"}) {
        SCOPED_TRACE(key);
        // Emptied so that expect_sealed_once counts this pass alone.
        test::write_bytes("C.log", "");
        device.type(key);
        view_and_choose(three, Opened::plain);
        expect_file_2_closed();
        expect_sealed_once();
        expect_colours(15, 0);
        EXPECT_EQ(state.line_count, 0);
        EXPECT_EQ(row(10), "");  // no box
        EXPECT_FALSE(file_exists(folder.path() + "/printer.out"));
    }
}

TEST_F(PrintOrReturn, CancelAtTheBoxReturnsTheSameWay) {
    for (const char* key : {"B", "b"}) {
        SCOPED_TRACE(key);
        test::write_bytes("C.log", "");
        device.type("i");
        device.type(key);
        view_and_choose(three, Opened::plain);
        expect_file_2_closed();
        expect_sealed_once();
        expect_colours(15, 0);
        EXPECT_EQ(state.line_count, 0);
        EXPECT_FALSE(file_exists(folder.path() + "/printer.out"));
    }
}

TEST_F(PrintOrReturn, ConfirmationBoxIsRedOnGreen) {
    device.type("I");
    EXPECT_THROW(view_and_choose(three, Opened::plain), ScriptEnded);
    const Screen& screen = screen_of(console);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(row_text(screen, 10 + i, 20, 70), box[i]) << i;
        EXPECT_TRUE(test::cells_coloured(screen, 10 + i, 20, 70, 4, 2)) << i;
    }
    EXPECT_EQ(test::colours_at(screen, 1, 33), "4 on 2");  // "I" of the menu bar highlighted
    EXPECT_EQ(row(4), "one, two");                     // the page stays around the box
    // The cursor waits on the row below the box's last one, 13.
    EXPECT_EQ(screen.row(), 14);
    EXPECT_EQ(screen.column(), 1);
}

TEST_F(PrintOrReturn, PrintingSendsTheLinesReadThenSealsAndAsks) {
    device.type("I");
    device.type("a");
    // No key follows the "a", so the checks below also prove that the file is closed and sealed
    // before the final prompt is answered.
    EXPECT_THROW(view_and_choose(three, Opened::plain), ScriptEnded);  // at the final prompt
    EXPECT_EQ(printed(), "one, two\r\n\r\n  three\r\n");
    EXPECT_EQ(row(17), final_prompt);
    EXPECT_TRUE(test::cells_coloured(screen_of(console), 17, 1, 48, 4, 2));
    expect_file_2_closed();
    expect_sealed_once();
}

TEST_F(PrintOrReturn, AFilePrinterGetsTheLinesInUtf8) {
    // The first literal is split after \x87 because a hex escape takes in all the hex digits that
    // follow, and the next letter is an "a".
    device.type("IA");
    // In code page 437: an accented line, one of glyphs (0x01, 0x7F, a box) and 100 blocks.
    EXPECT_THROW(view_and_choose(quoted_lines({"esque\x87" "a a consulta \x85s 15h", "\x01\x7f \xc9\xcd\xbb \xc8\xcd\xbc",
                                               std::string(100, '\xdb')}),
                                 Opened::help),
                 ScriptEnded);
    // The 100 blocks are printed as the screen's 80 columns would break them: 80, then 20 on a
    // line of their own.
    std::string eighty, twenty;
    for (int i = 0; i < 80; ++i) eighty += "█";
    for (int i = 0; i < 20; ++i) twenty += "█";
    EXPECT_EQ(printed(), "esqueça a consulta às 15h\r\n☺⌂ ╔═╗ ╚═╝\r\n" + eighty + "\r\n" + twenty + "\r\n");
}

// A Tab is printed as the screen shows it, and the two agree to the column.
TEST_F(PrintOrReturn, AFilePrinterGetsATabAsTheScreenShowsIt) {
    // Tab stops lie 8 columns apart: after "a" the Tab fills 7 cells and "b" lands in column 9,
    // while after "1234567" it fills just one.
    const std::vector<std::string> lines = {"a\tb", "1234567\t8\t9", "\tlead"};
    device.type("IA");
    EXPECT_THROW(view_and_choose(quoted_lines(lines), Opened::help), ScriptEnded);
    const std::string shown[] = {"a       b", "1234567 8       9", "        lead"};
    EXPECT_EQ(printed(), shown[0] + "\r\n" + shown[1] + "\r\n" + shown[2] + "\r\n");
    for (int k = 0; k < 3; ++k) EXPECT_EQ(row(4 + k), shown[k]);
}

TEST_F(PrintOrReturn, PrintingEndsOnEnterInTheBoxColours) {
    device.type("I");
    device.type("A");
    device.type(keys::enter);
    view_and_choose(three, Opened::plain);
    EXPECT_EQ(state.line_count, 0);
    // The box's colours remain after printing, whereas a return without printing leaves 15 on 0.
    expect_colours(4, 2);
    expect_sealed_once();
}

TEST_F(PrintOrReturn, PrintsOnlyWhatTheViewRead) {
    for (int page = 2; page <= 29; ++page) device.type(keys::enter);
    device.type("IA");
    device.type(keys::enter);
    view_and_choose(test::numbered_lines(479), Opened::help);
    std::string expected;
    for (int k = 1; k <= 476; ++k) expected += "line " + std::to_string(k) + "\r\n";
    EXPECT_EQ(printed(), expected);
}

TEST_F(PrintOrReturn, EmptyDocumentPrintsNothingButStillAsks) {
    device.type("IA");
    EXPECT_THROW(view_and_choose("", Opened::help), ScriptEnded);
    EXPECT_EQ(row(17), final_prompt);
    EXPECT_EQ(read_bytes(folder.path() + "/printer.out"), "");
}

TEST_F(PrintOrReturn, OtherKeysAreIgnoredWithoutASound) {
    // "A" and "b" are answers for the box and must do nothing at the choice; below, "r", "R" and
    // "I" are tried at the box for the same reason.
    for (const Text& key : {Text("x"), Text("A"), Text("b"), Text(" "), keys::enter, keys::f(1), keys::esc}) device.type(key);
    device.type("i");
    for (const Text& key : {Text("r"), Text("R"), Text("I"), Text("x"), keys::enter, keys::down}) device.type(key);
    EXPECT_THROW(view_and_choose(three, Opened::plain), ScriptEnded);  // still at the box
    EXPECT_TRUE(device.bells().empty());
    EXPECT_EQ(row_text(screen_of(console), 13, 20, 70), box[3]);
    EXPECT_TRUE(logged_calls("C").empty());
    EXPECT_FALSE(file_exists(folder.path() + "/printer.out"));
}

TEST_F(PrintOrReturn, TheHelpRunsNoCipherCommand) {
    // Empty strings pad the shorter paths to three entries and are skipped when the keys are
    // typed.
    const char* paths[][3] = {{"R", "", ""}, {"I", "B", ""}, {"I", "A", "\r"}};
    for (const auto& path : paths) {
        SCOPED_TRACE(std::string(path[0]) + path[1]);
        for (const char* key : path)
            if (*key) device.type(key);
        view_and_choose(three, Opened::help);
        expect_file_2_closed();
        EXPECT_EQ(read_bytes("doc.dir"), three);
        EXPECT_FALSE(file_exists("C.log"));
        EXPECT_EQ(state.line_count, 0);
    }
}

}  // namespace
}  // namespace kelu
