/*
 * Checks how RunLongTask runs work on another thread while the window's side waits, shows an
 * indicator and offers a cancel. StandInHost plays the window: it logs the calls it gets and wakes
 * from Wait once Deliver is called. HeldWork keeps the work going until the indicator has shown,
 * so the tests don't depend on how long the indicator is held back. The outcome is true for work
 * that ran to its end, false for cancelled work, and an exception for work that failed.
 */
#include "ui/commands/LongTask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/TextEncoding.h"

namespace {

// A window's side of a long command without a toolkit: waits on a condition
// variable and notes what the protocol asked of it. `onShow` stands for the
// user looking at the indicator.
class StandInHost : public commands::LongTaskHost {
  public:
    // Written without the lock, so the tests read it only after RunLongTask has returned.
    std::vector<std::string> calls;
    std::function<void(const std::function<void()>& cancel)> onShow;
    // Makes Wait report that the window's loop has ended. It is set before the run starts and not
    // changed during it.
    bool quitting = false;

    // The flag is set under the lock so that a wake can't slip in between a waiter's check and its
    // sleep. It is never cleared: every later Wait returns at once.
    void Deliver() override {
        const std::lock_guard lock(mutex_);
        delivered_ = true;
        woken_.notify_all();
    }
    // The result tells whether the loop goes on, not whether anything was delivered; a timeout
    // also returns true. When quitting, a wait without a timeout must not block, as a real loop
    // that has ended would not.
    bool Wait(std::optional<std::chrono::milliseconds> timeout, bool inputWaits) override {
        calls.push_back(inputWaits ? "wait, input waiting" : "wait");
        std::unique_lock lock(mutex_);
        if (timeout) {
            woken_.wait_for(lock, *timeout, [this] { return delivered_; });
        } else if (!quitting) {
            woken_.wait(lock, [this] { return delivered_; });
        }
        return !quitting;
    }
    void ShowIndicator(std::u16string_view label, std::function<void()> cancel) override {
        // Narrows unit by unit, which is right for ASCII labels only. The test with a Chinese
        // label reads Labels() instead, which holds proper UTF-8.
        calls.push_back("show " + std::string(label.begin(), label.end()));
        // Taken while the indicator is up, so that a test can tell that the running state was set
        // during the work and not just cleared after it.
        ranLongTask = commands::LongTaskRunning();
        if (onShow) {
            onShow(cancel);
        }
    }
    void HideIndicator() override { calls.push_back("hide"); }
    void EnableCancel(bool enabled) override {
        calls.push_back(enabled ? "enable cancel" : "disable cancel");
    }
    void SetIndicatorLabel(std::u16string_view label) override {
        const std::lock_guard lock(mutex_);
        labels_.push_back(platform::Utf8FromUtf16(label));
    }
    // The labels shown so far; the work's thread asks too.
    std::vector<std::string> Labels() {
        const std::lock_guard lock(mutex_);
        return labels_;
    }

    bool ranLongTask = false;

  private:
    std::mutex mutex_;
    std::condition_variable woken_;
    bool delivered_ = false;
    std::vector<std::string> labels_;
};

// Work that stays until the indicator has shown, then ends as told.
struct HeldWork {
    // Atomic because the host's callback sets it while the work's thread reads it.
    std::atomic<bool> shown{false};
    // Returns only once `shown` is set, so a test that uses it has to set that flag in onShow, or
    // the run never ends.
    void Hold() const {
        while (!shown) {
            std::this_thread::yield();
        }
    }
};

TEST(RunLongTask, QuickWorkShowsNothing) {
    StandInHost host;
    bool ran = false;
    EXPECT_TRUE(
        commands::RunLongTask(host, u"busy", [&](const platform::CancelToken&) { ran = true; }));
    EXPECT_TRUE(ran);
    // The number of waits depends on timing, so only their kind is checked. A "show" or "hide"
    // among the calls would fail here.
    for (const std::string& call : host.calls) {
        EXPECT_EQ(call, "wait, input waiting");
    }
    EXPECT_FALSE(commands::LongTaskRunning());
}

// Cancel is taken once; the indicator stays until the work has ended,
// whether it stopped or had passed its point of no return.
TEST(RunLongTask, CancelIsTakenOnceAndTheIndicatorStaysUntilTheWorkEnds) {
    // In the first case the cancel is in force when the work asks, so it throws and the outcome is
    // false. In the second the work has committed before the cancel comes, so ThrowIfCancelled
    // lets it pass and the outcome is true.
    const struct {
        const char* what;
        bool committed;
        bool outcome;
    } cases[] = {{"stops", false, false}, {"past its point of no return", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StandInHost host;
        HeldWork held;
        host.onShow = [&](const std::function<void()>& cancel) {
            // The second call must add nothing: the log below holds "disable cancel" once.
            cancel();
            cancel();
            // Set after the cancels, so that the work meets them when it leaves Hold.
            held.shown = true;
        };
        std::vector<std::string> seenByWork;
        const bool outcome =
            commands::RunLongTask(host, u"saving", [&](const platform::CancelToken& cancel) {
                if (c.committed) {
                    ASSERT_TRUE(cancel.PassPointOfNoReturn());
                }
                held.Hold();
                cancel.ThrowIfCancelled();
            });
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_TRUE(host.ranLongTask);
        EXPECT_FALSE(commands::LongTaskRunning());
        // Waits are filtered out because their number varies from run to run; the order of the
        // rest is fixed.
        std::vector<std::string> afterWaits;
        for (const std::string& call : host.calls) {
            if (call != "wait, input waiting" && call != "wait") {
                afterWaits.push_back(call);
            }
        }
        EXPECT_EQ(afterWaits, (std::vector<std::string>{"show saving", "disable cancel", "hide"}));
    }
}

TEST(RunLongTask, RethrowsTheWorksFailureAfterHidingTheIndicator) {
    StandInHost host;
    HeldWork held;
    host.onShow = [&](const std::function<void()>&) { held.shown = true; };
    // The exception is thrown on the work's thread and has to arrive here, on the caller's, with
    // its type kept.
    EXPECT_THROW(commands::RunLongTask(host, u"busy",
                                       [&](const platform::CancelToken&) {
                                           held.Hold();
                                           throw std::runtime_error("Stream write error");
                                       }),
                 std::runtime_error);
    EXPECT_EQ(host.calls.back(), "hide");
}

// A counted work's indicator shows each count it comes to, once, while the
// work goes on.
TEST(RunLongTask, TheIndicatorCountsACountedWork) {
    StandInHost host;
    HeldWork held;
    host.onShow = [&](const std::function<void()>&) { held.shown = true; };
    commands::LongTaskProgress progress;
    // Set before the run, since the indicator's text needs the total from its first count on. The
    // object is shared by pointer and has to outlive the call.
    progress.total = 3;
    // Counts exact matches through the locked copy, because the work's thread calls this while the
    // host may be adding labels.
    const auto shows = [&host](const std::string& label) {
        const std::vector<std::string> labels = host.Labels();
        return std::count(labels.begin(), labels.end(), label);
    };
    EXPECT_TRUE(commands::RunLongTask(
        host, u"正在检查链接…",
        [&](const platform::CancelToken&) {
            held.Hold();
            // Without the wait for each label the count could run from 1 to 3 between two looks of
            // the indicator, and a number would go unseen.
            for (std::size_t done = 1; done <= 3; ++done) {
                progress.done = done;
                // Each count stays until the indicator has shown it.
                while (shows("正在检查链接… " + std::to_string(done) + " / 3") == 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }
        },
        &progress));
    for (const char* label : {"正在检查链接… 0 / 3", "正在检查链接… 1 / 3", "正在检查链接… 2 / 3",
                              "正在检查链接… 3 / 3"}) {
        // The work has already waited for counts 1 to 3, so at most one here means exactly one for
        // them. Count 0 may be missing from the labels.
        EXPECT_LE(shows(label), 1) << label;
    }
}

// Once the window's loop no longer waits, the work runs to its end.
TEST(RunLongTask, RunsTheWorkToItsEndWhenTheProgramQuits) {
    StandInHost host;
    host.quitting = true;
    std::atomic<bool> go{false};
    bool finished = false;
    // Opens the gate after 20 ms, so the work is still running when the host first reports that
    // the loop has ended.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        go = true;
    });
    EXPECT_TRUE(commands::RunLongTask(host, u"busy", [&](const platform::CancelToken& cancel) {
        while (!go) {
            std::this_thread::yield();
        }
        // Quitting must not count as a cancel: if it did, this would throw and `finished` would
        // stay false.
        cancel.ThrowIfCancelled();
        finished = true;
    }));
    // A std::thread destroyed while still joinable ends the program, so it is joined before the
    // scope closes.
    release.join();
    EXPECT_TRUE(finished);
}

}  // namespace
