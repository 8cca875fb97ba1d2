/*
 * Feeds PrinterLines its text in pieces and compares the joined result: a CR leaves as CR LF, a
 * lone LF passes unchanged, and a line breaks right after its eightieth column.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/run/printer_lines.h"

namespace kelu {
namespace {

// The printer's line rule, fed in pieces as the lines come.
TEST(PrinterLines, CarriageReturnsAndTheBreakAtEightyColumns) {
    const std::string eighty(80, 'x');
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        std::string sent;
    };
    // Seventy-eight x, a bell and one more x are 80 bytes but 79 columns, so no break comes.
    // Pieces of 40 and 41 x break after the 80th, although neither is that long.
    const Case cases[] = {
        {"a line", {"abc\r\n"}, "abc\r\n"},
        {"a CR alone gets its LF", {"a\rb\r\n"}, "a\r\nb\r\n"},
        {"an LF alone stays alone", {"a\nb\r\n"}, "a\nb\r\n"},
        {"the LF after a CR comes across pieces", {"a\r", "\nb\r\n"}, "a\r\nb\r\n"},
        {"an empty line", {"\r\n"}, "\r\n"},
        {"eighty characters break there, then the line ends", {eighty + "\r\n"}, eighty + "\r\n\r\n"},
        {"eighty-one go on on the next line", {eighty + "y\r\n"}, eighty + "\r\ny\r\n"},
        {"control characters take no column", {std::string(78, 'x') + "\x07" + "x\r\n"},
         std::string(78, 'x') + "\x07" + "x\r\n"},
        {"the column goes on from the piece before", {std::string(40, 'x'), std::string(41, 'x') + "\r\n"},
         eighty + "\r\nx\r\n"},
    };
    for (const Case& c : cases) {
        // A fresh object for each case, because the column and a final CR are remembered from one
        // take to the next.
        PrinterLines lines;
        std::string sent;
        for (const std::string& piece : c.pieces) sent += lines.take(piece);
        EXPECT_EQ(sent, c.sent) << c.what;
    }
}

}  // namespace
}  // namespace kelu
