// The printer's line rule: every CR goes out as CR LF (so an LF right after a CR is not
// sent again), and a line breaks after 80 characters. In code page 437 the bytes go out
// as they are and control characters take no column; in UTF-8 every byte but CR and LF
// goes out as its screen glyph and takes one column, however many bytes its glyph has,
// but a Tab, which goes out as the blanks up to the next stop of 8 columns, as the
// screen shows it.
#pragma once

#include <string>
#include <string_view>

#include "base/text/code_page.h"
#include "console/run/print_form.h"

namespace kelu {

class PrinterLines {
public:
    // The bytes come in the code page, which the UTF-8 form shows.
    explicit PrinterLines(PrintForm form, CodePage code_page = CodePage::cp437) : form_(form), code_page_(code_page) {}

    // The bytes that go to the printer for these, given what came before.
    std::string take(std::string_view bytes);

private:
    void put(char byte, std::string& out);

    PrintForm form_;
    CodePage code_page_;
    int column_ = 0;
    bool last_was_cr_ = false;
};

}  // namespace kelu
