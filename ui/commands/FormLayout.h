#pragma once

#include <algorithm>

// The form's layout in pixels at 96 dots per inch, its designed density, and
// the rules that keep it in shape when the window or the splitter moves.

namespace commands::layout {

struct Box {
    int left;
    int top;
    int width;
    int height;
};

inline constexpr int kClientWidth = 657;
inline constexpr int kClientHeight = 486;
inline constexpr int kPanelHeight = 57;
inline constexpr Box kOpenButton{16, 10, 75, 25};
inline constexpr Box kFormatGroup{141, 10, 316, 39};
inline constexpr Box kConvertButton{479, 10, 75, 25};
inline constexpr Box kSaveButton{575, 10, 75, 25};
// Distances of the convert and save buttons' right sides from the panel's.
inline constexpr int kConvertRightGap = 103;
inline constexpr int kSaveRightGap = 7;
inline constexpr int kSourceWidth = 321;
inline constexpr int kSplitterWidth = 5;

// The format choice's items stand in the first slots of this many columns;
// a slot is a fifth of the group's width less kSlotMargin, the first one
// kFirstSlotLeft from the group's left edge.
inline constexpr int kFormatColumns = 5;
inline constexpr int kSlotMargin = 10;
inline constexpr int kFirstSlotLeft = 8;

inline constexpr int kSplitterMinSize = 30;

// The source pane's width for a splitter dropped at `proposed`, given the
// room the form leaves: snaps shut at kSplitterMinSize or less and keeps
// kSplitterMinSize for the result pane.
constexpr int SourceWidthForDrop(int proposed, int formWidth, int splitterWidth,
                                 int minSize = kSplitterMinSize) {
    const int width = std::min(proposed, formWidth - splitterWidth - minSize);
    return width <= minSize ? 0 : width;
}

}  // namespace commands::layout
