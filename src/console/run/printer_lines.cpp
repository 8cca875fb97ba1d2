#include "console/run/printer_lines.h"

#include <cstdint>

#include "base/text/cp437.h"

namespace kelu {

namespace {

constexpr char cr = 13;
constexpr char lf = 10;
constexpr char tab = 9;
constexpr int line_width = 80;
constexpr int tab_stop = 8;

}  // namespace

std::string PrinterLines::take(std::string_view bytes) {
    std::string out;
    for (char byte : bytes) put(byte, out);
    return out;
}

void PrinterLines::put(char byte, std::string& out) {
    if (byte == lf && last_was_cr_) {
        last_was_cr_ = false;
        return;
    }
    if (byte == cr) {
        out += cr;
        out += lf;
        last_was_cr_ = true;
        column_ = 0;
        return;
    }
    last_was_cr_ = false;
    if (form_ == PrintForm::utf8 && byte == tab) {
        // The screen shows a Tab as the blanks up to the next stop, so the print does too.
        do {
            out += ' ';
            if (++column_ == line_width) put(cr, out);
        } while (column_ % tab_stop != 0);
        return;
    }
    const auto code = static_cast<std::uint8_t>(byte);
    bool takes_column = code >= 32;
    if (form_ == PrintForm::utf8 && byte != lf) {
        // Byte 0 shows as a blank on the screen.
        append_utf8(out, code == 0 ? U' ' : glyph_of(code_page_, code));
        takes_column = true;
    } else {
        out += byte;
    }
    if (takes_column && ++column_ == line_width) put(cr, out);
}

}  // namespace kelu
