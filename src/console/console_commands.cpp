// Running other programs: on a terminal of their own whose screen is the console's,
// so that what they write lands on the screen from the cursor onward, in their colours.
#include <optional>
#include <string>

#include "console/console.h"
#include "console/run/command_search.h"
#include "console/run/emulated_screen.h"
#include "console/run/pty_process.h"

namespace kelu {

namespace {

// The longest command line the interpreter takes.
constexpr std::size_t longest_command = 124;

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

// Starts the command and waits for its end: its output goes to the screen as it
// comes. Keys typed meanwhile go to it, raw, Ctrl+C included. Once the run is to end it
// gets a little while to finish.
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

}  // namespace

CommandSettings Console::command_settings() const {
    return CommandSettings{settings_.comspec, settings_.cipher_dir, search_path(settings_.path), settings_.environment};
}

void Console::run_command(const Text& command_text) {
    if (command_text.size() > longest_command) fail(ErrorCode::illegal_function_call);
    run_on_terminal(screen_, device_, interpreter_command(command_text, command_settings()), code_page_);
}

}  // namespace kelu
