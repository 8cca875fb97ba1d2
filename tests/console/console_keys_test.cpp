/*
 * Checks how the console polls, waits and pauses, on a scripted device whose clock moves only as
 * the console lets time pass, so exact times can be compared. Keys come in three ways: already
 * queued, typed for a later wait, or due at a set time. Polling takes what is queued, a wait first
 * brings in a typed key, and a pause may end on a key but leaves it for the next poll.
 */
#include <gtest/gtest.h>

#include "console/console.h"
#include "console/model/keys/keys.h"
#include "console/model/lines/line_store.h"
#include "support/screen/expect_error.h"
#include "support/screen/scripted_device.h"

namespace kelu {
namespace {

using std::chrono::milliseconds;

// A plain key gives one character and a function key gives two, a zero and then a code, 59 for F1.
// With nothing queued the result is empty and the clock stays at 0.
TEST(PollKey, GivesOneOrTwoCharactersAndNeverWaits) {
    ScriptedDevice device;
    Console console(device);
    EXPECT_EQ(console.poll_key(), "");
    device.type_ahead("a");
    device.key_at(milliseconds(0), keys::f(1));
    EXPECT_EQ(console.poll_key(), "a");
    // The outer parentheses keep the comma between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(console.poll_key(), (Text{'\0', 59}));
    EXPECT_EQ(console.poll_key(), "");
    EXPECT_EQ(device.now(), milliseconds(0));
}

// A key typed for a prompt stays invisible to polling until wait_for_key has taken it in.
TEST(PollKey, KeysTypedAtAPromptWaitForAWait) {
    ScriptedDevice device;
    Console console(device);
    device.type("n");
    EXPECT_EQ(console.poll_key(), "");
    console.wait_for_key();
    EXPECT_EQ(console.poll_key(), "n");
}

// The marks of a bracketed paste are no keys: a pasted answer is the text as pasted.
TEST(PollKey, PasteMarksNeverReachTheProgram) {
    ScriptedDevice device;
    Console console(device);
    device.paste("a, \"b\"\r");
    device.paste("n");
    // The return inside the paste ends the answer; the comma and the quotes stay part of it.
    EXPECT_EQ(console.read_line("", false), "a, \"b\"");
    console.wait_for_key();
    EXPECT_EQ(console.poll_key(), "n");
    EXPECT_TRUE(device.bells().empty());
    EXPECT_THROW(console.wait_for_key(), ScriptEnded);  // the end mark, then nothing
}

// Three seconds are 54.6 ticks, rounded to 55, and 55 / 18.2 gives 3.022 seconds.
TEST(Pause, LastsWholeTimerTicks) {
    ScriptedDevice device;
    Console console(device);
    console.pause(3);  // 55 ticks of 1/18.2 second
    EXPECT_EQ(device.now(), milliseconds(3022));
}

TEST(Pause, EndsEarlyOnAKeyWhichStaysQueued) {
    ScriptedDevice device;
    Console console(device);
    device.key_at(milliseconds(1000), "x");
    console.pause(3);
    EXPECT_EQ(device.now(), milliseconds(1000));
    EXPECT_EQ(console.poll_key(), "x");
}

// A modifier pressed alone has no character to queue, so the pause ends at once and the poll after
// it finds nothing.
TEST(Pause, ModifierAloneEndsItAndLeavesNothing) {
    ScriptedDevice device;
    Console console(device);
    device.modifier_in_pause();
    console.pause(3);
    EXPECT_EQ(device.now(), milliseconds(0));
    EXPECT_EQ(console.poll_key(), "");
}

// Only a key that arrives during the pause ends it. Two seconds are 36.4 ticks, rounded down to
// 36, which is 1.978 seconds.
TEST(Pause, KeysQueuedBeforeItDoNotEndIt) {
    ScriptedDevice device;
    Console console(device);
    device.type_ahead("q");
    console.pause(2);
    EXPECT_EQ(device.now(), milliseconds(1978));
    EXPECT_EQ(console.poll_key(), "q");
}

// Zero does not mean no pause: the clock must reach the key at 500 seconds. A new device for each
// value starts the clock at 0 again.
TEST(Pause, ZeroAndHugeValuesWaitForAKey) {
    for (long seconds : {0L, 131072L}) {
        ScriptedDevice device;
        Console console(device);
        device.key_at(milliseconds(500000), "k");
        console.pause(seconds);
        EXPECT_EQ(device.now(), milliseconds(500000)) << seconds;
        EXPECT_EQ(console.poll_key(), "k");
    }
}

// The pause itself returns normally on a break; the error is thrown by the next step.
TEST(Pause, BreakEndsItAndTheNextStepEndsTheRun) {
    ScriptedDevice device;
    Console console(device);
    device.break_at(milliseconds(100));
    console.pause(3);
    EXPECT_EQ(device.now(), milliseconds(100));
    try {
        console.step({1, 2});
        FAIL() << "no break";
    } catch (const KeluError& error) {
        EXPECT_TRUE(error.is_break());
        EXPECT_STREQ(error.what(), "*Break*");
    }
}

// Unlike a pause, a delay runs its full time and is not rounded to ticks: 40 milliseconds is less
// than one. The key pressed meanwhile stays queued.
TEST(Delay, DoesNotEndOnAKey) {
    ScriptedDevice device;
    Console console(device);
    device.key_at(milliseconds(10), "z");
    console.delay(milliseconds(40));
    EXPECT_EQ(device.now(), milliseconds(40));
    EXPECT_EQ(console.poll_key(), "z");
}

}  // namespace
}  // namespace kelu
