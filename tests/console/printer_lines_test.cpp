/*
 * Checks the rule that turns printed text into the bytes a printer gets: a CR gets its LF, a line
 * breaks after 80 columns, and the two forms differ in what counts as a column. Pieces go through
 * PrinterLines::take in order, and what it returns is joined and compared as a whole. The object
 * carries its column and a CR just seen from one piece to the next, so a line may be cut anywhere.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/run/printer_lines.h"

namespace kelu {
namespace {

struct Case {
    const char* what;
    std::vector<std::string> pieces;
    std::string sent;
};

// Each call makes a fresh PrinterLines, so a case starts at column 0 and its pieces share one
// state.
std::string sent_for(PrintForm form, const Case& c) {
    PrinterLines lines(form);
    std::string sent;
    for (const std::string& piece : c.pieces) sent += lines.take(piece);
    return sent;
}

// The printer's line rule, fed in pieces as the lines come.
TEST(PrinterLines, CarriageReturnsAndTheBreakAtEightyColumns) {
    // The break comes with the 80th character, not when an 81st arrives. A line of exactly 80
    // therefore gets the break's CR LF and then its own, which leaves an empty line.
    const std::string eighty(80, 'x');
    const Case cases[] = {
        {"a line", {"abc\r\n"}, "abc\r\n"},
        {"a CR alone gets its LF", {"a\rb\r\n"}, "a\r\nb\r\n"},
        {"an LF alone stays alone", {"a\nb\r\n"}, "a\nb\r\n"},
        {"the LF after a CR comes across pieces", {"a\r", "\nb\r\n"}, "a\r\nb\r\n"},
        {"an empty line", {"\r\n"}, "\r\n"},
        {"eighty characters break there, then the line ends", {eighty + "\r\n"}, eighty + "\r\n\r\n"},
        {"eighty-one go on on the next line", {eighty + "y\r\n"}, eighty + "\r\ny\r\n"},
        {"the column goes on from the piece before", {std::string(40, 'x'), std::string(41, 'x') + "\r\n"},
         eighty + "\r\nx\r\n"},
    };
    // These cases hold no bytes that the two forms send differently, so one expected text serves
    // both.
    for (PrintForm form : {PrintForm::cp437, PrintForm::utf8}) {
        for (const Case& c : cases) EXPECT_EQ(sent_for(form, c), c.sent) << c.what;
    }
}

TEST(PrinterLines, CodePage437SendsTheBytesAsTheyAre) {
    // In this form a control byte is passed on without moving the column: 78 x, a byte 7 and one
    // more x make 79 columns, so no break comes.
    const Case cases[] = {
        {"control characters take no column", {std::string(78, 'x') + "\x07" + "x\r\n"},
         std::string(78, 'x') + "\x07" + "x\r\n"},
        {"a Tab stays a Tab", {"a\tb\r\n"}, "a\tb\r\n"},
        {"accented letters and box characters", {"esque\x87" "a \x85s 15h \xc9\xcd\xbb\x01\x7f\r\n"},
         "esque\x87" "a \x85s 15h \xc9\xcd\xbb\x01\x7f\r\n"},
        {"a byte above 127 takes a column", {std::string(81, '\xdb') + "\r\n"},
         std::string(80, '\xdb') + "\r\n\xdb\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(sent_for(PrintForm::cp437, c), c.sent) << c.what;
}

TEST(PrinterLines, Utf8SendsEachByteAsItsScreenGlyph) {
    std::string blocks;
    for (int i = 0; i < 80; ++i) blocks += "█";
    // Here a control byte is shown as a glyph and does take a column: 79 x and a byte 1 fill the
    // line, and yz goes to the next. The case with a zero byte gives its length, 4, because the
    // literal would otherwise end at that byte.
    const Case cases[] = {
        {"an accented line", {"esque\x87" "a a consulta \x85s 15h\r\n"}, "esqueça a consulta às 15h\r\n"},
        {"box characters", {"\xc9\xcd\xcd\xbb\r\n\xba\xb3\xc4\xda\r\n\xc8\xcd\xcd\xbc\r\n"}, "╔══╗\r\n║│─┌\r\n╚══╝\r\n"},
        {"control characters and 127 as their glyphs", {"\x01\x02\x07\x0b\x1b\x1f\x7f\r\n"}, "☺☻•♂←▼⌂\r\n"},
        {"byte 0 as a blank, 255 as a no-break space", {std::string("a\0b\xff", 4) + "\r\n"}, "a b\u00a0\r\n"},
        {"a glyph of three bytes takes one column", {std::string(81, '\xdb') + "\r\n"}, blocks + "\r\n█\r\n"},
        {"a control character takes a column too", {std::string(79, 'x') + "\x01yz\r\n"},
         std::string(79, 'x') + "☺\r\nyz\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(sent_for(PrintForm::utf8, c), c.sent) << c.what;
}

// As the screen shows a Tab: blanks up to the next stop of 8 columns.
TEST(PrinterLines, Utf8SendsATabAsTheBlanksToTheNextStop) {
    // The blanks run to the next multiple of 8. After 78 x the stop is 80, so two blanks go out,
    // the line is full and breaks, and y starts the next one. After 81 x the column is 1 on the
    // new line, so seven blanks follow.
    const Case cases[] = {
        {"from the line's start", {"\tb\r\n"}, std::string(8, ' ') + "b\r\n"},
        {"after a letter", {"a\tb\r\n"}, "a" + std::string(7, ' ') + "b\r\n"},
        {"at a stop, to the next", {"12345678\tb\r\n"}, "12345678" + std::string(8, ' ') + "b\r\n"},
        {"the stop counts the glyphs, not their bytes", {"\x87\x87\tb\r\n"}, "çç" + std::string(6, ' ') + "b\r\n"},
        {"across pieces", {"abc", "\t", "d\r\n"}, "abc" + std::string(5, ' ') + "d\r\n"},
        {"the last stop fills the line, which then breaks", {std::string(78, 'x') + "\ty\r\n"},
         std::string(78, 'x') + "  \r\ny\r\n"},
        {"after a break, from the new line's start", {std::string(81, 'x') + "\ty\r\n"},
         std::string(80, 'x') + "\r\nx" + std::string(7, ' ') + "y\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(sent_for(PrintForm::utf8, c), c.sent) << c.what;
}

}  // namespace
}  // namespace kelu
