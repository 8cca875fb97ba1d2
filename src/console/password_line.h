// A password typed on the terminal's line, without the full screen, as the screen's
// "Digite a senha:" takes it: each key as it is typed, decoded by the screen's key rules
// into the hidden answer field, so that the same keys give the same code page 437 bytes
// (an empty password too). Only keys typed once the prompt shows count. The run's break,
// hang-up and termination flags end the read; the terminal's modes are put back before
// the read gives its answer or ends.
#pragma once

#include <optional>
#include <string_view>

#include "base/secrets/secret.h"
#include "base/text/code_page.h"

namespace kelu {

class PasswordLine {
public:
    // The terminal's descriptor, and the code page the run types in.
    PasswordLine(int tty_fd, CodePage code_page) : fd_(tty_fd), code_page_(code_page) {}

    // Shows the prompt (UTF-8) and reads the password into it, then ends the
    // line; false on Ctrl+C, a terminal that went away or the run's end.
    bool read(std::string_view prompt, Secret& password);
    // A line (UTF-8), and the line end.
    void say(std::string_view line);
    // The terminal's bell, for a key the field refuses.
    void bell();

private:
    int fd_;
    CodePage code_page_;
};

}  // namespace kelu
