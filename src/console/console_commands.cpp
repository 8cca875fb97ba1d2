// Running other programs: on a terminal of their own whose screen is the console's,
// so that what they write lands on the screen from the cursor onward, in their colours.
#include <string>

#include "console/command_search.h"
#include "console/console.h"
#include "console/emulated_screen.h"
#include "console/pty_process.h"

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
// comes, keys typed meanwhile go to it. Gives its exit status.
int run_on_terminal(Screen& screen, Device& device, const CommandLine& line, const std::string* input,
                    const std::vector<std::string>& extra_environment = {}) {
    EmulatedScreen emulator(screen);
    PtyProcess process(line.path, line.argv, input, extra_environment);
    CommandMode mode(device);
    bool hung_up = false;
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
        // wait; the command runs on to its end all the same.
        if (device.break_requested() || device.hangup_requested()) {
            // A command reading the terminal would wait for keys that cannot come.
            if (device.hangup_requested() && !hung_up && !input) process.hang_up();
            hung_up = true;
            process.wait();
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

void Console::run_command(const Text& command_text) {
    if (command_text.size() > longest_command) fail(ErrorCode::illegal_function_call);
    run_on_terminal(screen_, device_, interpreter_command(command_text), nullptr);
}

int Console::run_command(const Text& program, const std::vector<Text>& arguments, const std::string* input,
                         const std::vector<std::string>& extra_environment) {
    std::size_t length = program.size();
    for (const Text& argument : arguments) length += 1 + argument.size();
    if (length > longest_command) fail(ErrorCode::illegal_function_call);
    std::optional<CommandLine> line = program_command(program, arguments);
    if (!line) fail(ErrorCode::illegal_function_call);
    return run_on_terminal(screen_, device_, *line, input, extra_environment);
}

}  // namespace kelu
