#include "console/run/run_on_terminal.h"

#include <optional>
#include <string>

#include "console/run/emulated_screen.h"
#include "console/run/pty_process.h"
#include "console/system/processes/child_process.h"

namespace kelu {

namespace {

// The device sends keys as bytes while a command runs, and only then.
class CommandMode {
public:
    explicit CommandMode(Device& device) : device_(device) { device_.command_mode(true); }
    ~CommandMode() { device_.command_mode(false); }
    CommandMode(const CommandMode&) = delete;
    CommandMode& operator=(const CommandMode&) = delete;

private:
    Device& device_;
};

}  // namespace

void run_on_terminal(Screen& screen, Device& device, const CommandLine& line, CodePage code_page) {
    EmulatedScreen emulator(screen, code_page);
    PtyProcess process(line.path, line.argv, nullptr, line.environment);
    CommandMode mode(device);
    std::optional<Millis> stop_at;
    for (;;) {
        std::string output;
        bool ended = process.pump(output);
        if (!output.empty()) {
            emulator.feed(output);
            device.present(screen);
        }
        process.send(emulator.take_replies());
        if (ended) break;

        // After a break or hang-up the device has no more keys to give and would not
        // wait; the command is stopped, or has a little while to end.
        if (device.break_requested() || device.hangup_requested()) {
            if (!stop_at) {
                stop_at = device.now() + finish_limit;
                // A command reading the terminal would wait for keys that cannot come.
                if (device.hangup_requested()) process.hang_up();
            }
            Millis left = *stop_at - device.now();
            if (left <= Millis(0)) process.stop();
            else process.wait(left);
            continue;
        }
        Arrivals arrivals = device.wait(std::nullopt, process.watch_fd());
        for (const Text& key : arrivals.keys) emulator.key(key);
        process.send(emulator.take_replies());
    }
    emulator.finish();
}

}  // namespace kelu
