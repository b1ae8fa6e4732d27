#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Cancel.h"

// A long command's work away from the window, once for every window: how
// long before the busy indicator shows, what Cancel does, and how the work's
// end comes back to the window's thread. The window offers its event loop
// and its indicator through LongTaskHost.

namespace commands {

using LongWork = std::function<void(const platform::CancelToken&)>;

// How far a long work has come, set from its thread; the indicator counts it.
struct LongTaskProgress {
    std::atomic<std::size_t> done{0};
    std::atomic<std::size_t> total{0};
};

class LongTaskHost {
  public:
    // Called on the work's thread once the work has ended: wakes Wait() on
    // the window's thread. It may come after Wait() has already returned.
    virtual void Deliver() = 0;
    // Handles the window's events until Deliver(), or until `timeout` has
    // passed when there is one; user input waits in the queue while
    // `inputWaits`. May return sooner. False when the program is quitting
    // and its event loop no longer waits.
    virtual bool Wait(std::optional<std::chrono::milliseconds> timeout, bool inputWaits) = 0;
    // The busy indicator labelled `label`, with Cancel offered, over the
    // window; `cancel` is called when the user presses Cancel, Esc or the
    // indicator's close button.
    virtual void ShowIndicator(std::u16string_view label, std::function<void()> cancel) = 0;
    virtual void HideIndicator() = 0;
    virtual void EnableCancel(bool enabled) = 0;
    virtual void SetIndicatorLabel(std::u16string_view label) = 0;

  protected:
    ~LongTaskHost() = default;
};

// Long enough that quick commands never flash a window.
inline constexpr std::chrono::milliseconds kShowIndicatorAfter{500};
// How often a counted work's indicator shows its count anew.
inline constexpr std::chrono::milliseconds kProgressEvery{100};

// The indicator's label with a count: "正在检查链接… 12 / 300".
std::u16string ProgressLabel(std::u16string_view label, std::size_t done, std::size_t total);

// Runs `work` on a thread of its own while `host` keeps the window painting,
// its input waiting. Past kShowIndicatorAfter the indicator comes up, and it
// stays until the work has ended, whether or not the work still takes a
// cancel; Cancel is taken once and then no longer offered. False when the
// work stopped at a cancel (CancelledError), true when it ran to its end,
// after a Cancel too. The work's own exception is rethrown here, on the
// window's thread. Once the program quits, the work runs to its end. With
// `progress`, the indicator's label carries its count.
bool RunLongTask(LongTaskHost& host, std::u16string_view label, const LongWork& work,
                 const LongTaskProgress* progress = nullptr);

// Whether a RunLongTask() is waiting further down the window thread's stack:
// events that reach the window meanwhile must not change the panes.
bool LongTaskRunning() noexcept;

}  // namespace commands
