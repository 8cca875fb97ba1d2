// The fatal report and the break ending: the last thing a failed run does.
#include "console/console.h"
#include "console/disk/errno_errors.h"

namespace kelu {

namespace {

constexpr Millis delay_before_prompt{300};

Text report_line(const KeluError& error, const Place& place) {
    Text line = error.what();
    line += " in ";
    line += "line ";
    line += "No line number in ";
    line += "module ";
    line += "TALUNE  ";
    line += " at address ";
    line += place.text();
    return line;
}

}  // namespace

int Console::fatal_report(const std::exception& failure) {
    return fatal_report(KeluError(exception_error(failure)));
}

int Console::fatal_report(const KeluError& error) {
    // Plain terminal output, outside the text window; also where a redirected output goes.
    auto write_plain = [this](std::string_view text) {
        screen_.write_plain(text);
        device_.plain_output(text);
    };
    if (error.is_break()) {
        keys_.collect(device_.wait(device_.now()));
        keys_.clear();
        write_plain("*Break*");
    } else {
        write_plain("\r\n");
        write_plain(report_line(error, place_));
        write_plain("\r\n");
    }

    // Nothing may keep the report from its end; a document that cannot be sealed
    // again is still left on disk under a name by the sealing itself.
    try {
        close_everything();
    } catch (...) {
    }

    if (device_.interactive() && !device_.hangup_requested()) {
        write_plain("\r\n");
        write_plain("Hit any key to return to system");
        delay(delay_before_prompt);
        keys_.collect(device_.wait(device_.now()));
        keys_.clear();
        device_.present(screen_);
        // A key with a character or key code ends the wait, Ctrl+Break among them, and
        // so does a hang-up; a modifier alone does not.
        for (;;) {
            Arrivals arrivals = device_.wait(std::nullopt);
            if (!arrivals.keys.empty() || arrivals.break_pressed || device_.hangup_requested()) break;
        }
        write_plain("\r\n");
    }
    device_.present(screen_);
    return 1;
}

}  // namespace kelu
