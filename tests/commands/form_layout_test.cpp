/*
 * Checks the arithmetic that places the form's parts, with plain numbers and no window. Arrange
 * turns the form's size and the source pane's width into boxes for the panel, buttons, panes and
 * splitter. SourceWidthForDrop gives the width that a dropped splitter leaves to the source pane,
 * and FormatSlot divides a group's width among its choices.
 */
#include "ui/commands/FormLayout.h"

#include <gtest/gtest.h>

#include <ostream>

namespace commands::layout {

// Lets a failed comparison print the box's numbers. It has to be in Box's own namespace for
// GoogleTest to find it.
std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << '(' << b.left << ", " << b.top << ", " << b.width << " x " << b.height << ')';
}

}  // namespace commands::layout

namespace {

using commands::layout::Arrange;
using commands::layout::Box;

TEST(Arrange, KeepsTheButtonsOnTheRightAndGivesTheResultPaneTheRest) {
    // The panel takes the top 57, so a height of 486 leaves 429 for the panes. The buttons keep
    // their distance from the right edge: 657 - 178 = 479 and 900 - 178 = 722. The result pane
    // starts after source and splitter, 321 + 5 = 326, and gets 657 - 326 = 331.
    const struct {
        const char* what;
        int width, height, sourceWidth;
        Box convert, save, source, splitter, result;
    } cases[] = {
        {"as designed",
         657,
         486,
         321,
         {479, 10, 75, 25},
         {575, 10, 75, 25},
         {0, 57, 321, 429},
         {321, 57, 5, 429},
         {326, 57, 331, 429}},
        {"wider",
         900,
         600,
         321,
         {722, 10, 75, 25},
         {818, 10, 75, 25},
         {0, 57, 321, 543},
         {321, 57, 5, 543},
         {326, 57, 574, 543}},
        // The buttons slide over the format choice; no pane goes below zero.
        {"narrow",
         200,
         40,
         321,
         {22, 10, 75, 25},
         {118, 10, 75, 25},
         {0, 57, 321, 0},
         {321, 57, 5, 0},
         {326, 57, 0, 0}},
        {"source collapsed",
         657,
         486,
         0,
         {479, 10, 75, 25},
         {575, 10, 75, 25},
         {0, 57, 0, 429},
         {0, 57, 5, 429},
         {5, 57, 652, 429}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto at = Arrange(c.width, c.height, c.sourceWidth);
        EXPECT_EQ(at.panel, (Box{0, 0, c.width, 57}));
        EXPECT_EQ(at.convertButton, c.convert);
        EXPECT_EQ(at.saveButton, c.save);
        EXPECT_EQ(at.source, c.source);
        EXPECT_EQ(at.splitter, c.splitter);
        EXPECT_EQ(at.result, c.result);
    }
}

TEST(Arrange, ScalesTheDesignedSizesOnly) {
    // Integer division drops the half: 57 becomes 85 and 5 becomes 7. The form's size and the
    // source width are already in pixels and pass unscaled, so the result pane begins at 482 + 7 =
    // 489.
    const auto px = [](int designed) { return designed * 3 / 2; };
    const auto at = Arrange(986, 729, 482, px);
    EXPECT_EQ(at.panel, (Box{0, 0, 986, 85}));
    EXPECT_EQ(at.convertButton, (Box{986 - 154 - 112, 15, 112, 37}));
    EXPECT_EQ(at.saveButton, (Box{986 - 10 - 112, 15, 112, 37}));
    EXPECT_EQ(at.splitter, (Box{482, 85, 7, 644}));
    EXPECT_EQ(at.result, (Box{489, 85, 497, 644}));
}

TEST(FormatSlot, IsAFifthOfTheGroupLessItsMargin) {
    using commands::layout::FormatSlot;
    // The margin of 8 comes off first: (316 - 8) / 5 is 61 after rounding down, so the slots start
    // at 8, 69 and 130.
    EXPECT_EQ(FormatSlot(0, 316).left, 8);
    EXPECT_EQ(FormatSlot(1, 316).left, 69);
    EXPECT_EQ(FormatSlot(2, 316).left, 130);
    EXPECT_EQ(FormatSlot(2, 316).width, 61);
    EXPECT_EQ(FormatSlot(1, 60, 5).width, 10);
}

TEST(SourceWidthForDrop, SnapsShutAndKeepsRoomForTheResult) {
    using commands::layout::SourceWidthForDrop;
    // A width of 30 or less snaps to 0, while 31 stays. At the other end the result pane keeps 30
    // too: 657 - 5 - 30 = 622 is the most the source can get.
    const struct {
        int proposed, expected;
    } cases[] = {{200, 200}, {31, 31}, {30, 0}, {5, 0}, {-40, 0}, {622, 622}, {700, 622}};
    for (const auto& c : cases) {
        EXPECT_EQ(SourceWidthForDrop(c.proposed, 657, 5), c.expected) << c.proposed;
    }
    // The last argument replaces that limit of 30, so 40, which would otherwise stay, now snaps
    // shut.
    EXPECT_EQ(SourceWidthForDrop(40, 657, 8, 45), 0);
}

}  // namespace
