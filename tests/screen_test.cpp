/*
 * Writes exactly 80 characters and ends the line, expecting one row down, not two.
 */
#include <gtest/gtest.h>

#include "console/screen.h"

namespace kelu {
namespace {

TEST(Screen, WriteOfEightyFromColumnOneMovesOneRow) {
    Screen screen;
    screen.write(Text(80, 'x'));
    screen.line_end();
    EXPECT_EQ(screen.row(), 2);
    EXPECT_EQ(screen.column(), 1);
}

}  // namespace
}  // namespace kelu
