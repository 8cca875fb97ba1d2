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

// How long a command may go on once the run is to end, before it is killed.
constexpr Millis finish_limit{5000};

enum class AtRunEnd { finish, stop };

// Starts the command and waits for its end: its output goes to the screen as it
// comes. Keys typed meanwhile go to it; with keys_as_bytes (a command run by text) the
// terminal gives them raw, Ctrl+C included (otherwise Ctrl+C is this program's break).
// Gives its exit status.
int run_on_terminal(Screen& screen, Device& device, const CommandLine& line, const std::string* input,
                    const std::vector<std::string>& extra_environment, bool keys_as_bytes, AtRunEnd at_run_end) {
    EmulatedScreen emulator(screen);
    PtyProcess process(line.path, line.argv, input, extra_environment);
    std::optional<CommandMode> mode;
    if (keys_as_bytes) mode.emplace(device);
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
                if (device.hangup_requested() && !input) process.hang_up();
            }
            Millis left = *stop_at - device.now();
            if (at_run_end == AtRunEnd::stop || left <= Millis(0)) process.stop();
            else process.wait(left);
            continue;
        }
        Arrivals arrivals = device.wait(std::nullopt, process.watch_fd());
        for (const Text& key : arrivals.keys) emulator.key(key);
        process.send(emulator.take_replies());
    }
    emulator.finish();
    return process.status();
}

}  // namespace

CommandSettings Console::command_settings() const {
    return CommandSettings{settings_.comspec, settings_.cipher_dir, search_path(settings_.path)};
}

void Console::run_command(const Text& command_text) {
    if (command_text.size() > longest_command) fail(ErrorCode::illegal_function_call);
    run_on_terminal(screen_, device_, interpreter_command(command_text, command_settings()), nullptr, {}, true,
                    AtRunEnd::finish);
}

int Console::run_program(const Text& program, const std::vector<Text>& arguments, const std::string* input,
                         const std::vector<std::string>& extra_environment) {
    std::size_t length = program.size();
    for (const Text& argument : arguments) length += 1 + argument.size();
    if (length > longest_command) fail(ErrorCode::illegal_function_call);
    std::optional<CommandLine> line = program_command(program, arguments, command_settings());
    if (!line) fail(ErrorCode::illegal_function_call);
    // The deciphering command is stopped at once, since the put-back then restores the
    // document as it was; the sealing one may finish its seal.
    AtRunEnd at_run_end = program == cp437("D") ? AtRunEnd::stop : AtRunEnd::finish;
    return run_on_terminal(screen_, device_, *line, input, extra_environment, false, at_run_end);
}

}  // namespace kelu
