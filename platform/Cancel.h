#pragma once

#include <atomic>
#include <exception>

namespace platform {

// Thrown by work that stopped because it was asked to.
class CancelledError : public std::exception {
  public:
    const char* what() const noexcept override { return "cancelled"; }
};

// Lets one thread ask work running on another to stop at its next check.
class CancelToken {
  public:
    void Cancel() noexcept { cancelled_.store(true, std::memory_order_relaxed); }
    bool Cancelled() const noexcept { return cancelled_.load(std::memory_order_relaxed); }
    void ThrowIfCancelled() const {
        if (Cancelled()) {
            throw CancelledError();
        }
    }

  private:
    std::atomic<bool> cancelled_{false};
};

}  // namespace platform
