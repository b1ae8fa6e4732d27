/*
 * Runs work on a worker thread while the window's thread handles events through the host.
 * RunLongTask first waits out a short delay with user input held back, then shows an indicator
 * with Cancel until the worker is done, and at last returns or rethrows the worker's outcome. A
 * counter tells other code on the window's thread that such a wait is going on.
 */
#include "ui/commands/LongTask.h"

#include <string>
#include <utility>

#include "ui/commands/NumberText.h"
#include "ui/commands/Worker.h"

namespace commands {
namespace {

int running = 0;

// Counts for as long as it lives, so the count also drops when the work's exception leaves
// RunLongTask.
class Running {
  public:
    Running() noexcept { ++running; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    ~Running() { --running; }
};

class ShownIndicator {
  public:
    ShownIndicator(LongTaskHost& host, std::u16string_view label, Worker& worker) : host_(host) {
        // The callback holds `this` and the worker, so the host must not call it after
        // HideIndicator; copying is ruled out for the same reason.
        host_.ShowIndicator(label, [this, &worker] {
            if (!asked_) {
                asked_ = true;
                worker.Cancel();
                host_.EnableCancel(false);
            }
        });
    }
    ShownIndicator(const ShownIndicator&) = delete;
    ShownIndicator& operator=(const ShownIndicator&) = delete;
    ~ShownIndicator() { host_.HideIndicator(); }

  private:
    LongTaskHost& host_;
    bool asked_ = false;
};

}  // namespace

std::u16string ProgressLabel(std::u16string_view label, std::size_t done, std::size_t total) {
    std::u16string text(label);
    return text.append(u" ").append(NumberText(done)).append(u" / ").append(NumberText(total));
}

bool RunLongTask(LongTaskHost& host, std::u16string_view label, const LongWork& work,
                 const LongTaskProgress* progress) {
    using Clock = std::chrono::steady_clock;
    const Running running;
    Worker worker(work, [&host] { host.Deliver(); });
    const auto wait = [&](std::optional<std::chrono::milliseconds> timeout, bool inputWaits) {
        if (!host.Wait(timeout, inputWaits)) {
            // Once the host no longer waits, looping on would spin; joining blocks until the work
            // ends.
            worker.Join();
        }
    };
    const Clock::time_point showAt = Clock::now() + kShowIndicatorAfter;
    for (Clock::time_point now = Clock::now(); !worker.Done() && now < showAt; now = Clock::now()) {
        // Rounded up, since a rest below a millisecond would otherwise become a zero timeout and
        // spin.
        wait(std::chrono::ceil<std::chrono::milliseconds>(showAt - now), true);
    }
    if (!worker.Done()) {
        const ShownIndicator indicator(host, label, worker);
        // Starting at zero keeps the plain label until the work sets a count.
        std::pair<std::size_t, std::size_t> shown{0, 0};
        while (!worker.Done()) {
            if (progress) {
                const std::pair<std::size_t, std::size_t> now{progress->done, progress->total};
                if (now != shown) {
                    shown = now;
                    host.SetIndicatorLabel(ProgressLabel(label, now.first, now.second));
                }
            }
            // Input must get through now, or Cancel could not be pressed.
            wait(progress ? std::optional(kProgressEvery) : std::nullopt, false);
        }
    }
    return worker.Outcome();
}

bool LongTaskRunning() noexcept {
    return running > 0;
}

}  // namespace commands
