// Picks the terminal device and runs the main screen on it.
#include <memory>

#include "console/console.h"
#include "console/process_guard.h"
#include "console/terminal_device.h"
#include "main_screen/main_loop.h"

int main() {
    kelu::guard_process();
    std::unique_ptr<kelu::Device> device = kelu::open_terminal_device();
    if (!device) return 1;
    int status;
    {
        kelu::Console console(*device);
        status = kelu::run_kelu(console);
    }
    device->finish();
    return status;
}
