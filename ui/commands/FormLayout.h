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

    friend constexpr bool operator==(const Box&, const Box&) = default;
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

struct Slot {
    int left;
    int width;
};

// Item `index`'s slot, from the left edge of a group `groupWidth` wide.
constexpr Slot FormatSlot(int index, int groupWidth, int columns = kFormatColumns) {
    const int width = (groupWidth - kSlotMargin) / columns;
    return {kFirstSlotLeft + index * width, width};
}

inline constexpr int kSplitterMinSize = 30;

// The source pane's width for a splitter dropped at `proposed`, given the
// room the form leaves: snaps shut at kSplitterMinSize or less and keeps
// kSplitterMinSize for the result pane.
constexpr int SourceWidthForDrop(int proposed, int formWidth, int splitterWidth,
                                 int minSize = kSplitterMinSize) {
    const int width = std::min(proposed, formWidth - splitterWidth - minSize);
    return width <= minSize ? 0 : width;
}

// Where the form's controls stand in a client area `width` by `height` with
// the source pane `sourceWidth` wide, in the window's pixels; `px` turns a
// designed size into them. The panel spans the top, the convert and save
// buttons keep their distance from its right edge and slide over the format
// choice on a narrow window; the source pane keeps its width, the splitter
// follows it and the result pane takes the rest.
struct Arrangement {
    Box panel;
    Box convertButton;
    Box saveButton;
    Box source;
    Box splitter;
    Box result;
};

template <typename Px>
constexpr Arrangement Arrange(int width, int height, int sourceWidth, Px px) {
    const int panelHeight = px(kPanelHeight);
    const int paneHeight = std::max(0, height - panelHeight);
    const int splitterWidth = px(kSplitterWidth);
    const int resultLeft = sourceWidth + splitterWidth;
    const auto fromRight = [&](const Box& button, int gap) {
        const int buttonWidth = px(button.width);
        return Box{width - px(gap) - buttonWidth, px(button.top), buttonWidth, px(button.height)};
    };
    return {
        {0, 0, width, panelHeight},
        fromRight(kConvertButton, kConvertRightGap),
        fromRight(kSaveButton, kSaveRightGap),
        {0, panelHeight, sourceWidth, paneHeight},
        {sourceWidth, panelHeight, splitterWidth, paneHeight},
        {resultLeft, panelHeight, std::max(0, width - resultLeft), paneHeight},
    };
}

constexpr Arrangement Arrange(int width, int height, int sourceWidth) {
    return Arrange(width, height, sourceWidth, [](int designed) { return designed; });
}

}  // namespace commands::layout
