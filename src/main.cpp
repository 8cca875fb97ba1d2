// Answers the command line's options, reads the run's settings, and either changes a
// document's password on the terminal's line or picks the terminal device and runs the
// main screen on it.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "base/os/process_guard.h"
#include "base/sealed/key_costs.h"
#include "base/text/code_page.h"
#include "command_line.h"
#include "console/change_password.h"
#include "console/console.h"
#include "console/run/print_form.h"
#include "console/settings.h"
#include "console/terminal/terminal_device.h"
#include "finding/find_text.h"
#include "main_screen/main_loop.h"

int main(int argc, char** argv) {
    const kelu::Invocation line = kelu::read_command_line(argc, argv);
    if (!line.run) {
        std::fputs(line.output.c_str(), stdout);
        // An answer that could not be written (a full disk, a closed pipe) is no answer.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::fputs("kelu: não foi possível escrever a resposta.\n", stderr);
            return 1;
        }
        std::fputs(line.error.c_str(), stderr);
        return line.status;
    }
    // A search ends as grep does: 2 for anything but found (0) or not found (1).
    const int refusal_status = line.find ? 2 : 1;
    kelu::guard_process();
    const kelu::Settings settings = kelu::settings_from_environment();
    // A code page the program does not have: the screen would show other letters.
    if (const std::optional<std::string> refusal = kelu::code_page_refusal(settings.code_page)) {
        std::fprintf(stderr, "%s\n", refusal->c_str());
        return 2;
    }
    // A setting the program does not take ends it before anything is shown.
    for (const std::optional<std::string>& refusal :
         {kelu::key_cost_refusal(kelu::KdfSettings{settings.kdf_opslimit, settings.kdf_memlimit, settings.kdf_lanes}),
          kelu::print_form_refusal(settings.printer_form)}) {
        if (refusal) {
            std::fprintf(stderr, "%s\n", refusal->c_str());
            return refusal_status;
        }
    }
    if (line.change_password) return kelu::change_password(*line.change_password, settings);
    std::unique_ptr<kelu::Device> device =
        kelu::open_terminal_device(settings.term, *kelu::code_page_named(settings.code_page),
                                   line.find ? kelu::LastScreen::left_behind : kelu::LastScreen::kept);
    if (!device) return refusal_status;
    int status;
    {
        kelu::Console console(*device, settings);
        status = line.find ? kelu::run_find(console) : kelu::run_kelu(console);
    }
    device->finish();
    return status;
}
