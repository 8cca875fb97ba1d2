#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/sealed/sealed_form.h"
#include "console/model/error.h"
#include "console/model/lines/item_reader.h"
#include "console/model/lines/view_keeper.h"
#include "support/screen/as_viewed.h"

namespace kelu {
namespace {

using namespace std::string_literals;

using test::as_viewed;

KeptText kept_of(const std::string& bytes, std::size_t chunk, std::size_t capacity) {
    ViewKeeper keeper(capacity);
    for (std::size_t at = 0; at < bytes.size(); at += chunk) keeper.add(std::string_view(bytes).substr(at, chunk));
    return keeper.take();
}

std::string repeated(const std::string& piece, long count) {
    std::string out;
    for (long k = 0; k < count; ++k) out += piece;
    return out;
}

std::string lines(long from, long to) {
    std::string out;
    for (long k = from; k <= to; ++k) out += "\"line " + std::to_string(k) + "\"\r\n";
    return out;
}

struct KeeperCase {
    const char* what;
    std::string bytes;
    std::size_t capacity = TextStore::default_capacity;
};

const KeeperCase keeper_cases[] = {
    {"more lines than the viewer reads", lines(1, 600)},
    {"exactly the lines it reads", lines(1, 476)},
    {"one line more", lines(1, 477)},
    {"blanks only after the last line it reads", lines(1, 476) + "   "},
    {"a Ctrl-Z after the last line it reads", lines(1, 476) + "\x1a\"more\"\r\n"},
    {"NULs, then more, after the last line it reads", lines(1, 476) + "\0\0\0x"s},
    {"NULs only after the last line it reads", lines(1, 476) + "\0\0\0"s},
    {"blanks only after the last line", lines(1, 10) + "   "},
    {"a Ctrl-Z before the end of the view", lines(1, 100) + "\x1a" + lines(101, 600)},
    {"items split at commas", repeated("a,", 1000)},
    {"LF runs inside items", repeated("ab\n\n\ncd\n\r\r\n", 600)},
    {"CRs without LF", repeated("x\r", 600)},
    {"quoted items spanning line ends", repeated("\"a\r\nb,c\"\r\n", 600)},
    {"long blank runs before and after items",
     repeated(std::string(3000, ' ') + "\"a\"" + std::string(3000, ' ') + ",", 600)},
    {"blanks and tabs trimmed", repeated("\t\t  ab\t  \r\n", 600)},
    {"quote inside unquoted items", repeated("ab\"c\r\n", 600)},
    {"NULs everywhere", repeated("\0\"a\0b\"\0\r\0\n"s, 600)},
    {"an item longer than the store", lines(1, 10) + std::string(2000, 'x') + "\r\n" + lines(12, 600), 1000},
    {"items together more than the store holds", lines(1, 600), 4000},
    {"an empty item the store has no room for", repeated("\"\"\r\n", 600), 1000},
    {"the notice form", std::string(notice_opening) + "KELUSEAL" + std::string(5000, '\x7f')},
    {"an empty text", ""},
};

// The viewer finds in what is kept exactly what it finds in the whole text, however it
// came in.
TEST(ViewKeeper, TheViewerSeesInWhatIsKeptWhatItSeesInTheWhole) {
    for (const KeeperCase& c : keeper_cases) {
        MemorySource whole(c.bytes);
        const std::vector<std::string> expected = as_viewed(whole, c.capacity);
        for (std::size_t chunk : {1u, 5u, 4096u}) {
            SCOPED_TRACE(std::string(c.what) + " (pieces of " + std::to_string(chunk) + ")");
            KeptText kept = kept_of(c.bytes, chunk, c.capacity);
            HeldSource held(kept.bytes, kept.too_long);
            EXPECT_EQ(as_viewed(held, c.capacity), expected);
        }
    }
}

// What is kept is the whole text when nothing came after the byte that filled the
// keeper: a text ended by Ctrl-Z, or one of just what the viewer reads and one byte more.
TEST(ViewKeeper, AWholeTextEndingWhereTheViewerStopsIsKeptExact) {
    const std::string line = "\"a line\"\r\n";
    const struct {
        const char* what;
        std::string bytes;
        bool exact;
    } cases[] = {
        {"ended by Ctrl-Z", repeated(line, 3) + "\x1a", true},
        {"the viewer's lines and one byte", repeated(line, viewer_reach) + "\"", true},
        {"a byte after the Ctrl-Z", repeated(line, 3) + "\x1ax", false},
    };
    for (const auto& c : cases) {
        for (std::size_t chunk : {1u, 4096u}) {
            SCOPED_TRACE(std::string(c.what) + " (pieces of " + std::to_string(chunk) + ")");
            EXPECT_EQ(kept_of(c.bytes, chunk, TextStore::default_capacity).exact, c.exact);
        }
    }
}

TEST(ViewKeeper, KeepsOnlyWhatTheViewerReadsOfAHugeText) {
    // A gigabyte of short lines, as D gives a plain copy: the lines the viewer shows and
    // the one byte it looks at after them.
    const std::string line = "\"a short line\"\r\n";
    const std::string block = repeated(line, 4096);
    ViewKeeper keeper(TextStore::default_capacity);
    for (std::size_t given = 0; given < (std::size_t(1) << 30); given += block.size()) keeper.add(block);
    KeptText kept = keeper.take();
    EXPECT_EQ(std::string(kept.bytes), repeated(line, viewer_reach) + "\"");
    EXPECT_FALSE(kept.exact);
    EXPECT_FALSE(kept.too_long);
}

TEST(ViewKeeper, KeepsNothingOfTheNulsOfASparseFile) {
    const std::string start = lines(1, 10);
    const std::string hole(1 << 16, '\0');
    ViewKeeper keeper(TextStore::default_capacity);
    keeper.add(start);
    for (int k = 0; k < 1024; ++k) keeper.add(hole);
    EXPECT_EQ(std::string(keeper.take().bytes), start);
}

// Every item shown is held in the store: past what it can hold, nothing is kept.
TEST(ViewKeeper, KeepsNoMoreThanTheStoreHolds) {
    const std::size_t capacity = 4000;
    KeptText kept = kept_of(lines(1, 600), 512, capacity);
    EXPECT_LE(kept.bytes.size(), capacity);
    EXPECT_TRUE(kept.too_long);
}

// Blanks the reader trims away are charged to the store only while their item is read:
// of lines that hold little else, what is kept stops at twice the store, and the viewer
// stops there with "Out of string space", never at a cut item.
TEST(ViewKeeper, BlanksTrimmedAwayKeepAtMostTwiceTheStore) {
    const std::size_t capacity = 1 << 16;
    const std::string line = std::string(capacity / 2, '\t') + "x\r\n";
    KeptText kept = kept_of(repeated(line, viewer_reach), 4096, capacity);
    EXPECT_LE(kept.bytes.size(), 2 * capacity + 1);
    EXPECT_TRUE(kept.too_long);
    HeldSource held(kept.bytes, kept.too_long);
    std::vector<std::string> seen = as_viewed(held, capacity);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "<error " + std::to_string(static_cast<int>(ErrorCode::out_of_string_space)) + ">");
    seen.pop_back();
    for (const std::string& item : seen) EXPECT_EQ(item, "x");
}

}  // namespace
}  // namespace kelu
