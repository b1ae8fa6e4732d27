#pragma once

#include <chrono>
#include <optional>

#include "platform/Errors.h"

namespace commands {

class Window;

// A file dropped on the source pane opens at once, unless a long command
// waits for its worker further down the window's stack: then it opens once
// that command is over, and a later drop takes the place of one waiting.
class Drops {
  public:
    // How often a window whose drop waits calls Retry().
    static constexpr std::chrono::milliseconds kRetryAfter{100};

    // True when the window is to call Retry() after kRetryAfter.
    bool Drop(Window& window, platform::Path path);
    // True when the drop still waits and the window is to call again.
    bool Retry(Window& window);

  private:
    std::optional<platform::Path> waiting_;
};

}  // namespace commands
