#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <thread>
#include <utility>

#include "platform/Cancel.h"

namespace commands {

// The thread that does a long command's work, joined on every path out;
// asked to stop first when the window's side leaves early. How the command
// ends is the work's own word: done, stopped at a cancel (CancelledError),
// or failed. A cancel that the work no longer takes, or that comes after its
// last check, leaves it done.
class Worker {
  public:
    using Work = std::function<void(const platform::CancelToken&)>;

    // Runs `work` on a thread of its own, then `finished` there.
    Worker(Work work, std::function<void()> finished)
        : thread_([this, work = std::move(work), finished = std::move(finished)] {
              try {
                  work(cancel_);
              } catch (const platform::CancelledError&) {
                  stopped_ = true;
              } catch (...) {
                  failure_ = std::current_exception();
              }
              done_.store(true, std::memory_order_release);
              finished();
          }) {}
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker() {
        if (thread_.joinable()) {
            cancel_.Cancel();
            thread_.join();
        }
    }

    // Asks the work to stop at its next check. Refused once the work has
    // passed its point of no return: it then runs to its end.
    void Cancel() noexcept { cancel_.Cancel(); }
    bool Done() const noexcept { return done_.load(std::memory_order_acquire); }
    void Join() { thread_.join(); }

    // Once Done(): true when the work ran to its end, false when it stopped
    // at a cancel; its own failure is rethrown.
    bool Outcome() const {
        if (failure_) {
            std::rethrow_exception(failure_);
        }
        return !stopped_;
    }

  private:
    platform::CancelToken cancel_;
    bool stopped_ = false;
    std::exception_ptr failure_;
    std::atomic<bool> done_{false};
    // Last, so that it starts once the rest is there.
    std::thread thread_;
};

}  // namespace commands
