/*
 * Shows files of known length through view_pages and checks the rows, the colours, the counters in
 * state and the bells. A test queues the keys the viewer will need, opens its bytes as file 2 and
 * runs the view in one call. When the view waits for a key the script does not hold, ScriptEnded
 * is thrown. So a view that returns has asked for nothing more, and one that throws leaves its
 * screen at the prompt to be examined.
 */
#include <gtest/gtest.h>

#include "console/model/keys/keys.h"
#include "reading/view_pages.h"
#include "support/screen/console_view.h"
#include "support/screen/expect_error.h"
#include "support/screen/reading_fixture.h"
#include "support/screen/screen_probe.h"

namespace kelu {
namespace {

using test::numbered_lines;
using test::quoted_lines;
using test::row_text;
using test::row_trimmed;
using Rows = std::vector<std::string>;

const std::string page_prompt = "Pressione ENTER para continuar ...?";

class ViewPages : public test::ReadingTest {
protected:
    void view(const std::string& bytes) {
        open_as_file_2("doc", bytes);
        view_pages(console, state, state.document_lines);
    }
    std::string row(int r) { return row_trimmed(screen_of(console), r); }
    // Rows 3 and below of a later page: its lines from `first` on, as many as `count`.
    static Rows numbered(long first, long count) {
        Rows texts;
        for (long k = first; k < first + count; ++k) texts.push_back("line " + std::to_string(k));
        return texts;
    }
};

// An empty file still makes one page: page_count is 1 while read_count stays 0, and the view
// returns with the cursor at the top left.
TEST_F(ViewPages, EmptyFileShowsOnlyTheFirstHeader) {
    view("");
    const Screen& screen = screen_of(console);
    EXPECT_EQ(row_text(screen, 2, 1, 12), "Página =  1 ");
    EXPECT_TRUE(test::cells_coloured(screen, 2, 1, 12, 2, 1));
    EXPECT_EQ(row_text(screen, 2, 35, 43), "doc.dir  ");
    EXPECT_EQ(rows(3, 23), Rows(21, ""));
    EXPECT_EQ(state.read_count, 0);
    EXPECT_EQ(state.page_count, 1);
    EXPECT_EQ(screen.row(), 1);
    EXPECT_EQ(screen.column(), 1);
    EXPECT_EQ(screen.foreground(), 15);
    EXPECT_EQ(screen.background(), 1);
    EXPECT_TRUE(device.bells().empty());
}

TEST_F(ViewPages, SixteenLinesFillTheFirstPageWithoutAPrompt) {
    view(numbered_lines(16));  // the script holds no key: a prompt would end it
    EXPECT_EQ(row(3), "");
    EXPECT_EQ(rows(4, 19), numbered(1, 16));
    EXPECT_EQ(rows(20, 25), Rows(6, ""));
    EXPECT_TRUE(test::cells_coloured(screen_of(console), 4, 1, 6, 15, 1));
    EXPECT_EQ(state.read_count, 16);
    EXPECT_EQ(state.line_count, 16);
}

TEST_F(ViewPages, SeventeenthLineWaitsForThePagePrompt) {
    EXPECT_THROW(view(numbered_lines(17)), ScriptEnded);
    EXPECT_EQ(rows(4, 19), numbered(1, 16));
    EXPECT_EQ(row(20), "");
    EXPECT_EQ(row(21), page_prompt);
    EXPECT_TRUE(test::cells_coloured(screen_of(console), 21, 1, 35, 2, 1));
    EXPECT_EQ(state.document_lines.get(17), "line 17");  // read before the prompt, shown after it
}

TEST_F(ViewPages, EnterTurnsToACleanPage) {
    device.type(keys::enter);
    view(numbered_lines(17));
    const Screen& screen = screen_of(console);
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(row(2), "Página =  2");
    EXPECT_EQ(row(3), "line 17");
    EXPECT_EQ(rows(4, 25), Rows(22, ""));
    for (int r : {1, 24, 25}) EXPECT_TRUE(test::cells_coloured(screen, r, 1, 80, 2, 1)) << r;
    EXPECT_EQ(state.read_count, 17);
    EXPECT_EQ(state.page_count, 2);
}

TEST_F(ViewPages, LaterPagesHoldSeventeenLinesAndThePromptOnRow21) {
    device.type(keys::enter);
    EXPECT_THROW(view(numbered_lines(60)), ScriptEnded);
    EXPECT_EQ(row(2), "Página =  2");
    EXPECT_EQ(rows(3, 19), numbered(17, 17));
    EXPECT_EQ(row(20), "");
    EXPECT_EQ(row(21), page_prompt);
}

TEST_F(ViewPages, EnterTypedWhileLinesComeUpTurnsThePage) {
    // The key comes before the prompt does and must be kept for it; if it were lost, the view
    // would end with ScriptEnded at the prompt.
    device.key_at(Millis(40), keys::enter);
    view(numbered_lines(20));
    EXPECT_EQ(row(2), "Página =  2");
    EXPECT_EQ(rows(3, 6), numbered(17, 4));
    EXPECT_LT(device.now(), Millis(1000));  // twenty lines come up in well under a second
}

TEST_F(ViewPages, FourHundredSeventySixLinesEndOnPage29) {
    for (int page = 2; page <= 29; ++page) device.type(keys::enter);
    view(numbered_lines(476));
    EXPECT_EQ(row(2), "Página =  29");
    EXPECT_EQ(row(3), "line 476");
    EXPECT_EQ(rows(4, 25), Rows(22, ""));
    EXPECT_EQ(state.read_count, 476);
    EXPECT_EQ(state.page_count, 29);
    EXPECT_TRUE(device.bells().empty());
}

TEST_F(ViewPages, LineAfterThe476thStopsTheViewWithABell) {
    for (int page = 2; page <= 29; ++page) device.type(keys::enter);
    view(numbered_lines(479));
    EXPECT_EQ(row(3), "line 476");
    EXPECT_EQ(row(4), "Linha de limite do programa");
    EXPECT_EQ(row(5), "");
    EXPECT_EQ(device.bells().size(), 1u);
    EXPECT_EQ(state.read_count, 476);
    // line_count has moved on to 477 when the limit stops the view, while read_count still tells
    // how many lines were read.
    EXPECT_EQ(state.line_count, 477);
    EXPECT_EQ(state.document_lines.get(477), "");  // nothing more is read
}

TEST_F(ViewPages, LongLineWrapsAndPushesTheRestDown) {
    view(quoted_lines({std::string(100, 'x'), "next"}));
    EXPECT_EQ(row(4), std::string(80, 'x'));
    EXPECT_EQ(row(5), std::string(20, 'x'));
    EXPECT_EQ(row(6), "next");
    EXPECT_EQ(state.read_count, 2);
}

// What one line is comes from the file's items.
struct ItemCase {
    const char* name;
    std::string bytes;
    Rows shown;
};

class ViewPagesItems : public ViewPages, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(ViewPagesItems, ShowsEachItemAsALine) {
    const ItemCase& c = GetParam();
    view(c.bytes);
    // n items fill rows 4 to 3 + n. The blank row after them cannot reveal an extra empty item,
    // but read_count would.
    EXPECT_EQ(rows(4, 3 + static_cast<int>(c.shown.size())), c.shown);
    EXPECT_EQ(row(4 + static_cast<int>(c.shown.size())), "");
    EXPECT_EQ(state.read_count, static_cast<long>(c.shown.size()));
    for (std::size_t k = 0; k < c.shown.size(); ++k) EXPECT_EQ(state.document_lines.get(static_cast<long>(k) + 1), c.shown[k]);
}

// Quotes keep commas and leading blanks inside one item; without them a comma ends the item and
// leading blanks are dropped. A quote inside a quoted line ends it early: "ab"cd" gives ab, then
// the rest up to the line end, cd" with its closing quote. A line feed alone ends nothing and
// vanishes, so one, two and three join into onetwothree.
INSTANTIATE_TEST_SUITE_P(
    Lines, ViewPagesItems,
    ::testing::Values(
        ItemCase{"typed_with_commas_and_blanks", quoted_lines({"red, green,blue", "   indented", ""}),
                 {"red, green,blue", "   indented", ""}},
        ItemCase{"typed_with_a_double_quote", quoted_lines({"ab\"cd", "after"}), {"ab", "cd\"", "after"}},
        ItemCase{"plain_with_commas_and_indentation", "red, green,blue\r\n   indented\r\n\r\n",
                 {"red", "green", "blue", "indented", ""}},
        ItemCase{"plain_ended_by_line_feeds", "one\ntwo\nthree,four\r\n", {"onetwothree", "four"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The blanks leave the file short of its end, so the viewer goes on to read another item and finds
// none.
TEST_F(ViewPages, BlanksWithoutALineEndAreInputPastEnd) {
    EXPECT_KELU_ERROR(view(quoted_lines({"one"}) + "   "), ErrorCode::input_past_end_of_file);
}

}  // namespace
}  // namespace kelu
