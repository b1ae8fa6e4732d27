#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "text/Utf16Units.h"

namespace text {

// The most UTF-16 units a pane takes: the system's limit for a multi-line edit.
inline constexpr std::size_t kPaneCapacity = std::size_t{1} << 28;

// Users think of a list's size in channels. A channel of a typical list, its
// entry with a name and an address in the largest of the forms, takes about
// this many units.
inline constexpr std::size_t kTypicalChannelUnits = 92;
inline constexpr std::size_t kPaneCapacityChannels = kPaneCapacity / kTypicalChannelUnits;

// What a pane past its capacity says: the limit as users count it, and the
// tool that has none.
inline std::string TooLargeMessage() {
    const std::size_t tenthsOfMillions = (kPaneCapacityChannels + 50'000) / 100'000;
    return "Text exceeds memo capacity: a pane holds " + std::to_string(kPaneCapacity) +
           " UTF-16 units, about " + std::to_string(tenthsOfMillions / 10) + "." +
           std::to_string(tenthsOfMillions % 10) +
           " million channels; playlist-convert converts lists of any size";
}

// Text larger than the place it is meant for: "Text exceeds memo capacity".
class TooLargeError : public std::runtime_error {
  public:
    TooLargeError() : std::runtime_error(TooLargeMessage()) {}
};

// What text has taken so far of a capacity counted in UTF-16 units.
class UnitBudget {
  public:
    explicit UnitBudget(std::size_t capacity) noexcept : capacity_(capacity) {}

    std::size_t Capacity() const noexcept { return capacity_; }
    bool Fits(std::size_t units) const noexcept { return units <= capacity_ - taken_; }

    // Takes `units` more; throws TooLargeError, taking nothing, when they do
    // not fit.
    void Take(std::size_t units) {
        if (!Fits(units)) {
            throw TooLargeError();
        }
        taken_ += units;
    }
    void TakeUtf8(std::string_view utf8) { Take(Utf16Units(utf8)); }

  private:
    std::size_t capacity_;
    std::size_t taken_ = 0;
};

}  // namespace text
