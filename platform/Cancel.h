#pragma once

#include <atomic>
#include <exception>

namespace platform {

// Thrown by work that stopped because it was asked to.
class CancelledError : public std::exception {
  public:
    const char* what() const noexcept override { return "cancelled"; }
};

// Lets one thread ask work running on another to stop at its next check, and
// lets the work say when it has passed the point where stopping would leave
// something changed (a save that has begun to replace its file): from then
// on a cancel is refused and the work runs to its end.
class CancelToken {
  public:
    // False when the work can no longer stop; it then runs to its end.
    bool Cancel() noexcept {
        State expected = State::kRunning;
        return state_.compare_exchange_strong(expected, State::kCancelled) ||
               expected == State::kCancelled;
    }
    bool Cancelled() const noexcept { return state_.load() == State::kCancelled; }
    void ThrowIfCancelled() const {
        if (Cancelled()) {
            throw CancelledError();
        }
    }

    // Called by the work just before its first change that a cancel could not
    // undo. False when a cancel came first: the work must then stop as it
    // would at any other check.
    bool PassPointOfNoReturn() const noexcept {
        State expected = State::kRunning;
        return state_.compare_exchange_strong(expected, State::kCommitted) ||
               expected == State::kCommitted;
    }
    // Whether the work has passed that point.
    bool PastPointOfNoReturn() const noexcept { return state_.load() == State::kCommitted; }

  private:
    enum class State { kRunning, kCancelled, kCommitted };
    // The work holds the token as const; passing the point is its one change.
    mutable std::atomic<State> state_{State::kRunning};
};

}  // namespace platform
