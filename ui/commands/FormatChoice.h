#pragma once

// How the format choice answers the arrow keys, in both windows alike.

namespace commands {

enum class Arrow { Left, Up, Right, Down };

// The item of a choice of `count` items that an arrow moves the choice (its
// checked item and the focus) to from item `current`: Left and Up go back,
// Right and Down on, and past either end it wraps round, as a radio group in
// a Windows dialog does; Qt's own buttons stop at the ends, which would make
// the windows differ.
constexpr int ItemAfterArrow(int current, int count, Arrow arrow) {
    if (count <= 0) {
        return current;
    }
    const int step = arrow == Arrow::Left || arrow == Arrow::Up ? count - 1 : 1;
    return (current + step) % count;
}

}  // namespace commands
