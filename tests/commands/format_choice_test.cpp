/*
 * Checks which item an arrow key leads to in a row of choices, given the current index and the
 * number of items.
 */
#include "ui/commands/FormatChoice.h"

#include <gtest/gtest.h>

namespace {

using commands::Arrow;
using commands::ItemAfterArrow;

TEST(ItemAfterArrow, StepsRoundTheItemsBothWays) {
    // Right and Down step forward, Left and Up back, wrapping at both ends. A count of 0 has to
    // answer 0, as a remainder by it would be undefined.
    const struct {
        int current;
        int count;
        Arrow arrow;
        int next;
    } cases[] = {
        {0, 3, Arrow::Right, 1}, {1, 3, Arrow::Down, 2}, {2, 3, Arrow::Right, 0},
        {2, 3, Arrow::Down, 0},  {1, 3, Arrow::Left, 0}, {0, 3, Arrow::Left, 2},
        {0, 3, Arrow::Up, 2},    {2, 3, Arrow::Up, 1},   {0, 1, Arrow::Right, 0},
        {0, 1, Arrow::Up, 0},    {4, 5, Arrow::Down, 0}, {0, 0, Arrow::Down, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ItemAfterArrow(c.current, c.count, c.arrow), c.next)
            << c.current << " of " << c.count << ", arrow " << static_cast<int>(c.arrow);
    }
}

}  // namespace
