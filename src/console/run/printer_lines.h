// The printer's line rule: every CR goes out as CR LF (so an LF right after a CR is not
// sent again), and a line breaks after 80 printable characters.
#pragma once

#include <string>
#include <string_view>

namespace kelu {

class PrinterLines {
public:
    // The bytes that go to the printer for these, given what came before.
    std::string take(std::string_view bytes);

private:
    void put(char byte, std::string& out);

    int column_ = 0;
    bool last_was_cr_ = false;
};

}  // namespace kelu
