// The device of the tests: keys come from a script, time is virtual and jumps to the
// next deadline, and bells and plain output are logged.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "console/model/device.h"

namespace kelu {

// Thrown when the program waits for a key and the script has none left.
struct ScriptEnded {};

class ScriptedDevice : public Device {
public:
    // Keys a user types at a prompt: each reaches a wait that has no deadline
    // (an answer, the main screen's poll, a pause without a time limit), not one of a
    // running command.
    void type(const Text& keys);
    void press(const Text& key);
    // Keys pasted at a prompt, between the marks of a bracketed paste.
    void paste(const Text& keys);
    // A key pressed while the program pauses: it ends the next wait of any kind.
    void press_in_pause(const Text& key);
    // Shift pressed alone during the next wait: ends it, leaves no key.
    void modifier_in_pause();
    // Keys already typed: in the queue at the next look, before any wait.
    void type_ahead(const Text& keys);
    // Keys typed while a command runs: they reach only the waits of a running command
    // (those that watch its descriptor), which take no other keys. A key typed so when
    // no command runs is an ordinary typed key.
    void type_in_command(const Text& keys);
    void press_in_command(const Text& key);
    // A key that arrives at a moment of the virtual clock.
    void key_at(Millis when, const Text& key);
    // Ctrl+Break at the next wait without a deadline, or at a moment.
    void request_break();
    void break_at(Millis when);
    // SIGHUP or SIGTERM at the next wait without a deadline.
    void request_hangup();
    // A look at the program when it next waits at a prompt, after the screen is presented
    // there: the test checks the screen in the middle of a run.
    void look(std::function<void()> at_prompt);

    void set_interactive(bool interactive) { interactive_ = interactive; }
    bool script_empty() const { return events_.empty(); }

    // What the program did.
    const std::vector<Millis>& bells() const { return bells_; }
    const std::string& plain() const { return plain_; }
    int presents() const { return presents_; }
    bool in_command_mode() const { return command_mode_; }

    void present(Screen& screen) override;
    Arrivals wait(std::optional<Millis> deadline, int watch_fd = -1) override;
    Arrivals sleep(Millis duration) override;
    Millis now() override { return now_; }
    bool break_requested() override { return break_; }
    bool hangup_requested() override { return hangup_; }
    bool interactive() override { return interactive_; }
    void plain_output(std::string_view cp437_text) override { plain_.append(cp437_text); }
    void command_mode(bool on) override { command_mode_ = on; }
    void finish() override {}

private:
    enum class Delivery { prompt, any_wait, ahead, at, command };
    enum class Kind { key, modifier, brk, hangup, look };
    struct Event {
        Delivery delivery;
        Kind kind;
        Text key;
        Millis when{0};
        std::function<void()> look{};
    };

    bool due_now(const Event& event) const;
    void deliver(const Event& event, Arrivals& arrivals);
    void deliver_due(Arrivals& arrivals);
    Arrivals command_wait(int watch_fd);

    std::deque<Event> events_;
    Millis now_{0};
    std::vector<Millis> bells_;
    std::string plain_;
    int presents_ = 0;
    bool break_ = false;
    bool hangup_ = false;
    bool interactive_ = true;
    bool command_mode_ = false;
};

}  // namespace kelu
