/*
 * Checks how the bytes of a text file are split into items by commas, quotes, blanks and line
 * ends. A table pairs byte strings with the items expected, and read_all runs a reader over each
 * and lists what it gives, closing with a mark for the way reading ended. The same bytes are
 * served in pieces of several sizes, and the result must not depend on them. Further tests cover
 * long items, the charge to the text store and reading on after the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/model/error.h"
#include "console/model/lines/item_reader.h"

namespace kelu {
namespace {

// The marks go into the same list as the items, so no case may contain either of them as an item.
const std::string end_mark = "<end>";    // at_end_of_file gave true
const std::string past_mark = "<past>";  // read_file_item failed with "Input past end of file"

// Reads as the viewer does: at_end, then an item, until the end or a failure.
std::vector<std::string> read_all(const std::string& bytes, std::size_t chunk) {
    MemorySource source(bytes, chunk);
    ItemReader reader(source);
    TextStore store;
    std::vector<std::string> seen;
    // A reader that never gets to the end leaves the loop after 100 rounds without a mark, so the
    // comparison fails and the test does not hang.
    for (int guard = 0; guard < 100; ++guard) {
        // A false answer does not promise another item. After "ab" and its line end, three blanks
        // still count as data, but read_item strips them, finds nothing behind them and fails,
        // which gives the past mark.
        if (reader.at_end()) {
            seen.push_back(end_mark);
            break;
        }
        try {
            seen.emplace_back(reader.read_item(store));
        } catch (const KeluError& error) {
            EXPECT_EQ(error.number(), static_cast<int>(ErrorCode::input_past_end_of_file));
            seen.push_back(past_mark);
            break;
        }
    }
    return seen;
}

struct ReaderCase {
    const char* what;
    // A std::string because some cases contain NULs; their literals need the s suffix, without
    // which the text would stop at the first NUL.
    std::string bytes;
    std::vector<std::string> items;
};

using namespace std::string_literals;

// A CR ends an item and takes a following LF with it, whereas a bare LF in an unquoted item is
// dropped, so "ab\ncd\n" is the single item abcd. Inside quotes line ends are kept. A closing
// quote ends the item at once: in "ab"cd" the rest starts a new, unquoted item that keeps its
// quote. Byte \x1a ends the data wherever it stands, even within quotes.
const ReaderCase reader_cases[] = {
    {"written line with commas and outer blanks", "\"  a, b  \"\r\n", {"  a, b  ", end_mark}},
    {"written empty text", "\"\"\r\n", {"", end_mark}},
    {"written text holding a quote splits", "\"ab\"cd\"\r\n", {"ab", "cd\"", end_mark}},
    {"several written lines", "\"one\"\r\n\"two\"\r\n", {"one", "two", end_mark}},
    {"comma with blanks around", "x , y\r\n", {"x", "y", end_mark}},
    {"line of blanks only", "   \r\n", {"", end_mark}},
    {"empty lines", "\r\n\r\n", {"", "", end_mark}},
    {"trailing blanks at the end of data", "ab   ", {"ab", end_mark}},
    {"blank-only remainder", "ab\r\n   ", {"ab", past_mark}},
    {"blanks only", "   ", {past_mark}},
    {"empty file", "", {end_mark}},
    {"ctrl-z in the middle", "ab\r\ncd\x1a\"ef\"\r\n", {"ab", "cd", end_mark}},
    {"ctrl-z first", "\x1a" "ab", {end_mark}},
    {"ctrl-z inside a quoted item", "\"abc\x1a" "def\"", {"abc", end_mark}},
    {"LF-only lines run together", "ab\ncd\n", {"abcd", end_mark}},
    {"CR followed by another byte", "ab\rcd\r\n", {"ab", "cd", end_mark}},
    {"CR at the end of data", "ab\r", {"ab", end_mark}},
    {"quoted item ending at end of data", "\"abc", {"abc", end_mark}},
    {"quoted item spans line ends", "\"a\r\nb,c\"\r\n", {"a\r\nb,c", end_mark}},
    {"NULs anywhere", "\0a\0b\0\r\0\n\0"s, {"ab", end_mark}},
    {"NULs in a quoted item and its line end", "\0\"a\0b\"\0\r\0\n"s, {"ab", end_mark}},
    {"NULs only left", "ab\r\n\0\0"s, {"ab", end_mark}},
    {"leading tabs stripped, trailing tab kept", "\t\t ab\t \r\n", {"ab\t", end_mark}},
    {"leading LFs stripped", "\n\n  ab\r\n", {"ab", end_mark}},
    {"LF and a CR behind it dropped", "a\n\rb\r\n", {"ab", end_mark}},
    {"LF, CR, then a second CR ends the item", "a\n\r\rb", {"a", "b", end_mark}},
    {"blanks then comma after the closing quote", "\"a\"  ,b", {"a", "b", end_mark}},
    {"other byte after the closing quote stays", "\"a\"  x", {"a", "x", end_mark}},
    {"CR without LF after the closing quote", "\"a\"\rx", {"a", "x", end_mark}},
    {"LF after the closing quote starts an empty item", "\"a\"\n", {"a", "", end_mark}},
    {"empty items between commas", "a,,b", {"a", "", "b", end_mark}},
    {"comma at the end of data", "a,", {"a", end_mark}},
    {"blanks before a quote", "  \"a\"", {"a", end_mark}},
    {"bytes above 127 pass", "\x82\xff\r\n", {"\x82\xff", end_mark}},
    {"quote inside an unquoted item", "ab\"c\r\n", {"ab\"c", end_mark}},
};

TEST(ItemReader, ReadsEveryRuleWhateverTheBufferFills) {
    // Fills of 1, 2 and 3 bytes put buffer borders between a CR and its LF or right behind a
    // closing quote, where the reader has to look at the next byte before it can decide.
    for (const ReaderCase& c : reader_cases)
        for (std::size_t chunk : {1u, 2u, 3u, 512u})
            EXPECT_EQ(read_all(c.bytes, chunk), c.items) << c.what << " (fills of " << chunk << ")";
}

TEST(ItemReader, ItemsLongerThanTheBuffer) {
    // At 512 bytes a fill each item spans several fills, once in quotes and once without.
    std::string long_text(1500, 'x');
    std::string bytes = "\"" + long_text + "\"\r\n" + long_text + "\r\n";
    EXPECT_EQ(read_all(bytes, 512), (std::vector<std::string>{long_text, long_text, end_mark}));
}

TEST(ItemReader, AnItemIsChargedToTheStore) {
    MemorySource source("\"" + std::string(100, 'x') + "\"");
    ItemReader reader(source);
    // The item's 100 characters exceed this store's 64, so read_item itself must fail.
    TextStore store(64);
    try {
        reader.read_item(store);
        FAIL() << "no failure";
    } catch (const KeluError& error) {
        EXPECT_EQ(error.number(), static_cast<int>(ErrorCode::out_of_string_space));
    }
}

TEST(ItemReader, EndStaysSeenAndReadingOnFails) {
    MemorySource source("a");
    ItemReader reader(source);
    TextStore store;
    EXPECT_FALSE(reader.at_end());
    EXPECT_EQ(reader.read_item(store), "a");
    EXPECT_TRUE(reader.at_end());
    // Asking again neither consumes anything nor clears the end.
    EXPECT_TRUE(reader.at_end());
    EXPECT_THROW(reader.read_item(store), KeluError);
}

}  // namespace
}  // namespace kelu
