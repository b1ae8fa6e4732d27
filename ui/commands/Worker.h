#pragma once

#include <thread>
#include <utility>

#include "platform/Cancel.h"

namespace commands {

// The thread that does a long command's work, joined on every path out;
// asked to stop first when the window's side leaves early.
class Worker {
  public:
    Worker(platform::CancelToken& cancel, std::thread thread)
        : cancel_(cancel), thread_(std::move(thread)) {}
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker() {
        if (thread_.joinable()) {
            cancel_.Cancel();
            thread_.join();
        }
    }

    void join() { thread_.join(); }

  private:
    platform::CancelToken& cancel_;
    std::thread thread_;
};

}  // namespace commands
