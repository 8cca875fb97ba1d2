/*
 * Checks that a LineStore over a TextStore takes entries at both ends of its range, 0 and 1000,
 * and that set(1001) and get(-1) raise subscript_out_of_range.
 */
#include <gtest/gtest.h>

#include "console/model/lines/line_store.h"
#include "console/model/text_store.h"
#include "support/screen/expect_error.h"

namespace kelu {
namespace {

TEST(LineStore, EntriesZeroToThousand) {
    TextStore store;
    LineStore lines(store);
    lines.set(1000, "last");
    EXPECT_EQ(lines.get(1000), "last");
    lines.set(0, "first");
    EXPECT_KELU_ERROR(lines.set(1001, "x"), ErrorCode::subscript_out_of_range);
    EXPECT_KELU_ERROR(lines.get(-1), ErrorCode::subscript_out_of_range);
}

}  // namespace
}  // namespace kelu
