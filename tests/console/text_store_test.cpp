/*
 * Checks the limits of stored text: a LineStore draws its room from the TextStore it is built on,
 * and join and blanks are handed that store too, while first_chars needs none. A request outside
 * the limits must raise the expected error code.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "console/model/lines/line_store.h"
#include "console/model/text_store.h"
#include "support/screen/expect_error.h"

namespace kelu {
namespace {

TEST(TextStore, FullStoreEndsTheRunAndAReplacedEntryGivesItsRoomBack) {
    TextStore store(100);
    LineStore lines(store);
    lines.set(1, Text(60, 'a'));
    EXPECT_KELU_ERROR(lines.set(2, Text(60, 'b')), ErrorCode::out_of_string_space);
    // The 90 characters fit only because the 60 they replace are given up first: 60 + 90 would be
    // 150 in a store of 100.
    lines.set(1, Text(90, 'c'));
    EXPECT_EQ(lines.get(1).size(), 90u);
    EXPECT_KELU_ERROR(join(store, "abc", "d"), ErrorCode::out_of_string_space);
}

TEST(TextOperations, RangesAreChecked) {
    TextStore store;
    EXPECT_EQ(join(store, "ab", "cd"), "abcd");
    EXPECT_KELU_ERROR(join(store, Text(32767, 'a'), "b"), ErrorCode::illegal_function_call);
    // The longest result allowed is 32767 characters, so 32766 + 1 passes where 32767 + 1 does
    // not.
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

}  // namespace
}  // namespace kelu
