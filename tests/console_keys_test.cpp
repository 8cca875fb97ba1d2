/*
 * Drives a Console through a ScriptedDevice that supplies keys, pastes and breaks and keeps the
 * clock the tests read. Keys are scripted first, then a poll, pause, delay or line read runs, and
 * the clock and the keys still queued show what it waited for and what it consumed. The remaining
 * tests cover the limits of stored lines and text, and the conversion to and from code page 437.
 */
#include <gtest/gtest.h>

#include "console/console.h"
#include "console/model/keys.h"
#include "console/model/line_store.h"
#include "support/scripted_device.h"
#include "support/expect_error.h"

namespace kelu {
namespace {

using std::chrono::milliseconds;

TEST(PollKey, GivesOneOrTwoCharactersAndNeverWaits) {
    ScriptedDevice device;
    Console console(device);
    EXPECT_EQ(console.poll_key(), "");
    device.type_ahead("a");
    device.key_at(milliseconds(0), keys::f(1));
    EXPECT_EQ(console.poll_key(), "a");
    // A function key comes out of a single poll as two characters, a NUL and then a code, here 59
    // for F1; callers must look at the length before the first character.
    EXPECT_EQ(console.poll_key(), (Text{'\0', 59}));
    EXPECT_EQ(console.poll_key(), "");
    EXPECT_EQ(device.now(), milliseconds(0));
}

TEST(PollKey, KeysTypedAtAPromptWaitForAWait) {
    ScriptedDevice device;
    Console console(device);
    // Unlike type_ahead, type queues a key that arrives only once the program waits, so polling
    // alone does not see it.
    device.type("n");
    EXPECT_EQ(console.poll_key(), "");
    console.wait_for_key();
    EXPECT_EQ(console.poll_key(), "n");
}

// The marks of a bracketed paste are no keys: a pasted answer is the text as pasted.
TEST(PollKey, PasteMarksNeverReachTheProgram) {
    ScriptedDevice device;
    Console console(device);
    // The CR inside the paste ends read_line, while the comma and quotes stay in the answer as
    // ordinary characters.
    device.paste("a, \"b\"\r");
    device.paste("n");
    EXPECT_EQ(console.read_line("", false), "a, \"b\"");
    console.wait_for_key();
    EXPECT_EQ(console.poll_key(), "n");
    EXPECT_TRUE(device.bells().empty());
    EXPECT_THROW(console.wait_for_key(), ScriptEnded);  // the end mark, then nothing
}

TEST(Pause, LastsWholeTimerTicks) {
    ScriptedDevice device;
    Console console(device);
    console.pause(3);  // 55 ticks of 1/18.2 second
    // 3 seconds are 54.6 ticks, rounded to 55, and 55 / 18.2 is 3.022 seconds.
    EXPECT_EQ(device.now(), milliseconds(3022));
}

TEST(Pause, EndsEarlyOnAKeyWhichStaysQueued) {
    ScriptedDevice device;
    Console console(device);
    device.key_at(milliseconds(1000), "x");
    console.pause(3);
    EXPECT_EQ(device.now(), milliseconds(1000));
    // The pause only notices the key; it is left for the next poll to take.
    EXPECT_EQ(console.poll_key(), "x");
}

TEST(Pause, ModifierAloneEndsItAndLeavesNothing) {
    ScriptedDevice device;
    Console console(device);
    device.modifier_in_pause();
    console.pause(3);
    EXPECT_EQ(device.now(), milliseconds(0));
    EXPECT_EQ(console.poll_key(), "");
}

TEST(Pause, KeysQueuedBeforeItDoNotEndIt) {
    ScriptedDevice device;
    Console console(device);
    device.type_ahead("q");
    console.pause(2);
    // Ticks are rounded to the nearest, not always up: 2 seconds are 36.4 ticks, so 36 are waited,
    // which is 1.978 seconds.
    EXPECT_EQ(device.now(), milliseconds(1978));
    EXPECT_EQ(console.poll_key(), "q");
}

TEST(Pause, ZeroAndHugeValuesWaitForAKey) {
    for (long seconds : {0L, 131072L}) {
        ScriptedDevice device;
        Console console(device);
        device.key_at(milliseconds(500000), "k");
        console.pause(seconds);
        // A pause of zero does not return at once: the clock runs on to the key, 500 seconds in.
        EXPECT_EQ(device.now(), milliseconds(500000)) << seconds;
        EXPECT_EQ(console.poll_key(), "k");
    }
}

TEST(Pause, BreakEndsItAndTheNextStepEndsTheRun) {
    ScriptedDevice device;
    Console console(device);
    device.break_at(milliseconds(100));
    // The pause itself returns normally on a break; the error is raised only by the following
    // step.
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

TEST(Delay, DoesNotEndOnAKey) {
    ScriptedDevice device;
    Console console(device);
    device.key_at(milliseconds(10), "z");
    // The key arrives at 10 ms, yet the full 40 ms pass and the key is still there to poll.
    console.delay(milliseconds(40));
    EXPECT_EQ(device.now(), milliseconds(40));
    EXPECT_EQ(console.poll_key(), "z");
}

TEST(LineStore, EntriesZeroToThousand) {
    TextStore store;
    LineStore lines(store);
    lines.set(1000, "last");
    EXPECT_EQ(lines.get(1000), "last");
    lines.set(0, "first");
    // Both ends, 0 and 1000, are valid entries, so 1001 and -1 are the nearest indexes refused.
    EXPECT_KELU_ERROR(lines.set(1001, "x"), ErrorCode::subscript_out_of_range);
    EXPECT_KELU_ERROR(lines.get(-1), ErrorCode::subscript_out_of_range);
}

TEST(TextStore, FullStoreEndsTheRunAndAReplacedEntryGivesItsRoomBack) {
    TextStore store(100);
    LineStore lines(store);
    lines.set(1, Text(60, 'a'));
    // 60 + 60 is 120, more than the 100 the store holds, so the second entry is refused.
    EXPECT_KELU_ERROR(lines.set(2, Text(60, 'b')), ErrorCode::out_of_string_space);
    lines.set(1, Text(90, 'c'));
    EXPECT_EQ(lines.get(1).size(), 90u);
    EXPECT_KELU_ERROR(join(store, "abc", "d"), ErrorCode::out_of_string_space);
}

TEST(TextOperations, RangesAreChecked) {
    TextStore store;
    EXPECT_EQ(join(store, "ab", "cd"), "abcd");
    EXPECT_KELU_ERROR(join(store, Text(32767, 'a'), "b"), ErrorCode::illegal_function_call);
    EXPECT_EQ(join(store, Text(32766, 'a'), "b").size(), 32767u);
    EXPECT_EQ(first_chars("abc", 0), "");
    EXPECT_EQ(first_chars("abc", 9), "abc");
    EXPECT_EQ(first_chars("abcdefghijk", 9), "abcdefghi");
    EXPECT_KELU_ERROR(first_chars("abc", -1), ErrorCode::illegal_function_call);
    EXPECT_EQ(blanks(store, 0), "");
    EXPECT_KELU_ERROR(blanks(store, -1), ErrorCode::illegal_function_call);
}

TEST(TextStore, CapacityComesFromTheSetting) {
    EXPECT_EQ(TextStore::capacity_from_setting("4096"), 4096u);
    EXPECT_EQ(TextStore::capacity_from_setting("nonsense"), TextStore::default_capacity);
    EXPECT_EQ(TextStore::capacity_from_setting(""), 16u << 20);
}

TEST(Cp437, LiteralsAndGlyphs) {
    EXPECT_EQ(cp437("Página"), "P\xa0gina");
    EXPECT_EQ(cp437("Título à você"), "T\xa1tulo \x85 voc\x88");
    // Codes that are control characters in ASCII have printable glyphs here: 0x01 is a smiling
    // face and 0x7F a house.
    EXPECT_EQ(cp437_glyph(0x01), U'\u263A');
    EXPECT_EQ(cp437_glyph(0x7F), U'\u2302');
    EXPECT_EQ(cp437_to_utf8("\x87"), "ç");
    // The result can be longer than the input: ã loses its tilde, but the euro sign becomes three
    // letters, so 5 characters give 7.
    EXPECT_EQ(cp437("pão €"), "pao EUR");  // nearest forms, as typed text
    // A character with no near form gives a single question mark, not one for each of its four
    // UTF-8 bytes.
    EXPECT_EQ(cp437("\U0001F600"), "?");
}

}  // namespace
}  // namespace kelu
