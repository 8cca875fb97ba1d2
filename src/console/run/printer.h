// The printer channel: opened at the first line printed, every byte sent at once.
// KELU_PRINTER names where the bytes go: a path (a device or a file, appended to), or
// "|command", which gets each printed document as one job on its standard input.
// Unset: the first of the spoolers lp and lpr on PATH and the devices /dev/usb/lp0 and
// /dev/lp0 that is there. A device gets code page 437, a file or a command UTF-8,
// unless KELU_PRINTER_FORM chooses (print_form.h).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/text/code_page.h"
#include "console/run/print_form.h"
#include "console/system/processes/program_search.h"

namespace kelu {

class Printer {
public:
    struct Setup {
        std::string setting;              // KELU_PRINTER; empty when unset
        std::optional<PrintForm> form = std::nullopt;  // KELU_PRINTER_FORM's choice; else the printer's
        std::vector<std::string> default_devices = {"/dev/usb/lp0", "/dev/lp0"};
        std::string search_path = default_search_path;  // PATH, where lp and lpr are looked for
        CodePage code_page = CodePage::cp437;  // the run's, which the UTF-8 form shows
        std::vector<std::string> environment = {};       // what a printer command gets
    };

    explicit Printer(Setup setup);
    ~Printer();

    // What tells the printer that the run is to end (a break or a hang-up): a printer
    // that does not take the bytes, or a job that does not finish, is then no longer
    // waited for. A line cut short so ends the run as a break.
    void stop_waiting_when(std::function<bool()> run_ending);

    void print_line(const Text& text);
    // A printer command gets each printed document as one job: its pipe is closed here
    // and the command waited for (unless the run is to end: the job then finishes alone).
    void end_job();
    void close() noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelu
