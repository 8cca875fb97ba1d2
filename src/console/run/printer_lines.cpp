#include "console/run/printer_lines.h"

namespace kelu {

namespace {

constexpr char cr = 13;
constexpr char lf = 10;
constexpr int line_width = 80;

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
    out += byte;
    if (byte == cr) {
        out += lf;
        last_was_cr_ = true;
        column_ = 0;
        return;
    }
    last_was_cr_ = false;
    if (static_cast<unsigned char>(byte) >= 32 && ++column_ == line_width) put(cr, out);
}

}  // namespace kelu
