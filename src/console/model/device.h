// What connects the screen model to a real terminal or to a test: it shows the model,
// sounds bells, delivers key presses and the break request, and owns the clock.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include "base/text/code_page.h"
#include "console/model/keys/keys.h"
#include "console/model/screen.h"

namespace kelu {

using Millis = std::chrono::milliseconds;

// What arrived while the console waited.
struct Arrivals {
    KeyTexts keys;           // one text a key: one character, or 0 and the PC scan code
    bool pressed = false;    // any key press, Shift, Ctrl or Alt alone included
    bool break_pressed = false;  // Ctrl+Break (Ctrl+C on a terminal) was pressed
};

class Device {
public:
    virtual ~Device() = default;

    // Brings the terminal up to date with the model and sounds its pending bells.
    virtual void present(Screen& screen) = 0;

    // Waits until a key press arrives, the watched descriptor (if not -1) is readable,
    // a break or hang-up is requested, or the deadline (device clock) passes. A
    // deadline of now only collects what has arrived; none waits as long as it takes.
    virtual Arrivals wait(std::optional<Millis> deadline, int watch_fd = -1) = 0;

    // Lets time pass without ending early on a key; keys pressed meanwhile are kept
    // for the next wait.
    virtual Arrivals sleep(Millis duration) = 0;

    virtual Millis now() = 0;

    // Ctrl+Break (Ctrl+C on a terminal) since the start: a flag that stays set.
    virtual bool break_requested() = 0;
    // The terminal went away or the program was told to end (SIGHUP, SIGTERM).
    virtual bool hangup_requested() = 0;

    // Keyboard and screen are a console: neither input nor output redirected.
    virtual bool interactive() = 0;

    // The fatal report's text, also sent where a redirected output goes.
    virtual void plain_output(std::string_view cp437_text) = 0;

    // While a command runs, keys go to it as bytes and Ctrl+C is its own.
    virtual void command_mode(bool on) = 0;

    // Leaves the terminal as the last screen shows it, modes restored.
    virtual void finish() = 0;
};

}  // namespace kelu
