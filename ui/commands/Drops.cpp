/*
 * Keeps at most one dropped file waiting while a long task runs.
 */
#include "ui/commands/Drops.h"

#include <utility>

#include "ui/commands/Commands.h"
#include "ui/commands/LongTask.h"

namespace commands {

bool Drops::Drop(Window& window, platform::Path path) {
    if (LongTaskRunning()) {
        const bool retrying = waiting_.has_value();
        waiting_ = std::move(path);
        // A replaced drop's retry is already pending.
        return !retrying;
    }
    waiting_.reset();
    OpenFile(window, path);
    return false;
}

bool Drops::Retry(Window& window) {
    if (!waiting_) {
        return false;
    }
    if (LongTaskRunning()) {
        return true;
    }
    // Emptied first, so a drop arriving during OpenFile's own long task can wait here.
    OpenFile(window, *std::exchange(waiting_, std::nullopt));
    return false;
}

}  // namespace commands
