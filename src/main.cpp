// Reads the run's settings, picks the terminal device and runs the main screen on it.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "base/key_costs.h"
#include "base/process_guard.h"
#include "console/console.h"
#include "console/settings.h"
#include "console/terminal/terminal_device.h"
#include "main_screen/main_loop.h"

int main() {
    kelu::guard_process();
    const kelu::Settings settings = kelu::settings_from_environment();
    // A key cost the installed program does not take ends it before anything is shown.
    if (std::optional<std::string> refusal =
            kelu::key_cost_refusal(kelu::KdfSettings{settings.kdf_opslimit, settings.kdf_memlimit, settings.kdf_lanes})) {
        std::fprintf(stderr, "%s\n", refusal->c_str());
        return 1;
    }
    std::unique_ptr<kelu::Device> device = kelu::open_terminal_device(settings.term);
    if (!device) return 1;
    int status;
    {
        kelu::Console console(*device, settings);
        status = kelu::run_kelu(console);
    }
    device->finish();
    return status;
}
