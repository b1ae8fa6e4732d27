#include "ui/LongTask.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <exception>
#include <thread>

#include "commands/Worker.h"
#include "platform/Cancel.h"
#include "ui/TApplication.h"
#include "ui/TMemo.h"

namespace ui {
namespace {

// Long enough that quick commands never flash a window.
constexpr int kShowAfterMilliseconds = 500;

using commands::Worker;

// The owner's panes take no edit and no drop until the worker is done: it may
// be reading the text of either, and drops and input methods reach them even
// while the window takes no other input.
class LockedPanes {
  public:
    explicit LockedPanes(const QWidget* owner) : panes_(owner->findChildren<TMemo*>()) {
        for (TMemo* pane : panes_) {
            pane->lockEdits();
        }
    }
    LockedPanes(const LockedPanes&) = delete;
    LockedPanes& operator=(const LockedPanes&) = delete;
    ~LockedPanes() {
        for (TMemo* pane : panes_) {
            pane->unlockEdits();
        }
    }

  private:
    const QList<TMemo*> panes_;
};

// What the task's own wake-ups end the local loop with; anything else means
// the application is quitting and its loops no longer wait.
constexpr int kWoken = 1;

int running = 0;

}  // namespace

bool runLongTask(QWidget* owner, const QString& label,
                 const std::function<void(const platform::CancelToken&)>& work) {
    platform::CancelToken cancel;
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    QEventLoop loop;
    // Lives on this thread, so the worker's last word arrives through its queue.
    QObject receiver;
    bool cancelled = false;
    ++running;
    const auto leave = qScopeGuard([] { --running; });
    {
        const LockedPanes locked(owner);
        Worker worker(cancel, std::thread([&] {
                          try {
                              work(cancel);
                          } catch (...) {
                              failure = std::current_exception();
                          }
                          done.store(true, std::memory_order_release);
                          QMetaObject::invokeMethod(
                              &receiver, [&loop] { loop.exit(kWoken); }, Qt::QueuedConnection);
                      }));
        const auto finished = [&done] { return done.load(std::memory_order_acquire); };
        // Once the application quits, the command runs to its end as it did
        // before it had a worker.
        const auto wait = [&](QEventLoop::ProcessEventsFlags flags) {
            if (loop.exec(flags) != kWoken) {
                worker.join();
            }
        };

        bool showNow = false;
        QTimer showTimer;
        showTimer.setSingleShot(true);
        QObject::connect(&showTimer, &QTimer::timeout, &loop, [&] {
            showNow = true;
            loop.exit(kWoken);
        });
        showTimer.start(kShowAfterMilliseconds);
        while (!finished() && !showNow) {
            wait(QEventLoop::ExcludeUserInputEvents);
        }
        if (!finished()) {
            QProgressDialog progress(label, QStringLiteral("取消"), 0, 0, owner);
            progress.setWindowModality(Qt::WindowModal);
            progress.setWindowTitle(Application()->title());
            QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&] {
                cancelled = true;
                cancel.Cancel();
                loop.exit(kWoken);
            });
            progress.show();
            while (!finished() && !cancelled) {
                wait(QEventLoop::AllEvents);
            }
        }
        // After a Cancel the worker stops at its next check.
        while (!finished()) {
            wait(QEventLoop::ExcludeUserInputEvents);
        }
    }
    if (cancelled) {
        return false;
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return true;
}

bool longTaskRunning() {
    return running > 0;
}

}  // namespace ui
