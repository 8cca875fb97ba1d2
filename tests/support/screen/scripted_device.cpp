/*
 * Plays a queue of scripted events to the program against a virtual clock. Each event carries a
 * delivery rule that says which kind of wait may take it, and only the front of the queue is ever
 * considered, so the script keeps its order. A wait hands over what is due, or else one event, or
 * else jumps to its deadline. With no deadline and nothing to take it throws ScriptEnded. Only a
 * wait on a running command spends real time.
 */
#include "support/screen/scripted_device.h"

#include <poll.h>

#include "console/model/keys/keys.h"

namespace kelu {

namespace {

// A command that sends nothing for this long has hung; the test stops it.
constexpr int command_silence_limit_ms = 20000;

}  // namespace

void ScriptedDevice::type(const Text& keys) {
    // One event for each character, so every prompt wait takes a single key.
    for (char c : keys) events_.push_back({Delivery::prompt, Kind::key, Text(1, c)});
}

void ScriptedDevice::press(const Text& key) { events_.push_back({Delivery::prompt, Kind::key, key}); }

void ScriptedDevice::paste(const Text& keys) {
    press(keys::paste_start);
    type(keys);
    press(keys::paste_end);
}

void ScriptedDevice::press_in_pause(const Text& key) { events_.push_back({Delivery::any_wait, Kind::key, key}); }

void ScriptedDevice::modifier_in_pause() { events_.push_back({Delivery::any_wait, Kind::modifier, {}}); }

void ScriptedDevice::type_ahead(const Text& keys) {
    for (char c : keys) events_.push_back({Delivery::ahead, Kind::key, Text(1, c)});
}

void ScriptedDevice::type_in_command(const Text& keys) {
    for (char c : keys) events_.push_back({Delivery::command, Kind::key, Text(1, c)});
}

void ScriptedDevice::press_in_command(const Text& key) { events_.push_back({Delivery::command, Kind::key, key}); }

void ScriptedDevice::key_at(Millis when, const Text& key) { events_.push_back({Delivery::at, Kind::key, key, when}); }

void ScriptedDevice::request_break() { events_.push_back({Delivery::prompt, Kind::brk, {}}); }

void ScriptedDevice::break_at(Millis when) { events_.push_back({Delivery::at, Kind::brk, {}, when}); }

void ScriptedDevice::request_hangup() { events_.push_back({Delivery::prompt, Kind::hangup, {}}); }

void ScriptedDevice::look(std::function<void()> at_prompt) {
    events_.push_back({Delivery::prompt, Kind::look, {}, Millis{0}, std::move(at_prompt)});
}

void ScriptedDevice::present(Screen& screen) {
    ++presents_;
    // take_bells gives the bells rung since the last look; each is logged at the virtual time of
    // this present.
    for (int i = screen.take_bells(); i > 0; --i) bells_.push_back(now_);
}

bool ScriptedDevice::due_now(const Event& event) const {
    return event.delivery == Delivery::ahead || (event.delivery == Delivery::at && event.when <= now_);
}

void ScriptedDevice::deliver(const Event& event, Arrivals& arrivals) {
    // Set for every kind, so a modifier alone ends a wait although it leaves no key.
    arrivals.pressed = true;
    switch (event.kind) {
    case Kind::key:
        arrivals.keys.push_back(event.key);
        break;
    case Kind::modifier:
        break;
    case Kind::brk:
        // Stays set from here on, so break_requested keeps answering true.
        break_ = true;
        arrivals.break_pressed = true;
        break;
    case Kind::hangup:
        hangup_ = true;
        break;
    case Kind::look:
        break;
    }
}

void ScriptedDevice::deliver_due(Arrivals& arrivals) {
    // Stops at the first event that is not due, even when a later one would be.
    while (!events_.empty() && due_now(events_.front())) {
        deliver(events_.front(), arrivals);
        events_.pop_front();
    }
}

// A running command gets the keys typed for it, in turn; otherwise its descriptor is
// really polled, and the script goes on only when the command is done.
Arrivals ScriptedDevice::command_wait(int watch_fd) {
    Arrivals arrivals;
    if (!events_.empty() && events_.front().delivery == Delivery::command) {
        deliver(events_.front(), arrivals);
        events_.pop_front();
        return arrivals;
    }
    pollfd fd{watch_fd, POLLIN, 0};
    // A timeout and a failed poll both end the script here.
    if (poll(&fd, 1, command_silence_limit_ms) <= 0) throw ScriptEnded{};
    return arrivals;
}

Arrivals ScriptedDevice::wait(std::optional<Millis> deadline, int watch_fd) {
    // With a deadline the descriptor is not watched and the wait follows the virtual clock like
    // any other.
    if (watch_fd >= 0 && !deadline) return command_wait(watch_fd);
    Arrivals arrivals;
    deliver_due(arrivals);
    // A deadline already reached takes nothing more from the script, not even a key meant for a
    // pause.
    if (arrivals.pressed || (deadline && *deadline <= now_)) return arrivals;

    while (!events_.empty() && events_.front().kind == Kind::look && !deadline) {
        std::function<void()> look = std::move(events_.front().look);
        // Taken off the queue before it runs, so script_empty no longer counts it inside the look.
        events_.pop_front();
        look();
    }
    if (!events_.empty()) {
        const Event& next = events_.front();
        bool typed = next.delivery == Delivery::prompt || next.delivery == Delivery::command;
        // With a deadline of 800, a key set for 500 is taken and the clock moves to 500. With a
        // deadline of 300 it stays queued and the clock moves to 300. Typed keys also stay queued
        // while there is a deadline.
        bool takes = next.delivery == Delivery::any_wait || (typed && !deadline) ||
                     (next.delivery == Delivery::at && (!deadline || next.when <= *deadline));
        if (takes) {
            if (next.delivery == Delivery::at) now_ = next.when;
            deliver(next, arrivals);
            events_.pop_front();
            return arrivals;
        }
    }
    if (deadline) {
        now_ = *deadline;
        return arrivals;
    }
    throw ScriptEnded{};
}

Arrivals ScriptedDevice::sleep(Millis duration) {
    // The clock moves first, so keys that fall within the sleep come with its return: from 100, a
    // sleep of 50 delivers a key set for 120.
    now_ += duration;
    Arrivals arrivals;
    deliver_due(arrivals);
    return arrivals;
}

}  // namespace kelu
