#include "ui/qt/LongTask.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QWidget>

#include "platform/Cancel.h"
#include "ui/commands/Worker.h"
#include "ui/qt/TApplication.h"
#include "ui/qt/TMemo.h"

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

// The busy indicator. Cancel, Esc and the close button only ask the work to
// stop: the box stays until the work has ended, stopped or not, with Cancel
// no longer offered once asked.
class BusyIndicator : public QProgressDialog {
  public:
    BusyIndicator(const QString& label, QWidget* owner)
        : QProgressDialog(label, QString(), 0, 0, owner),
          cancelButton_(new QPushButton(QStringLiteral("取消"))) {
        setCancelButton(cancelButton_);
        // By default the dialog hides itself when cancelled.
        disconnect(this, &QProgressDialog::canceled, this, nullptr);
        connect(this, &QProgressDialog::canceled, this,
                [this] { cancelButton_->setEnabled(false); });
        setWindowModality(Qt::WindowModal);
        setWindowTitle(Application()->title());
    }

    // QDialog hides itself here on its close button; only the task closes
    // this box.
    void reject() override {}

  private:
    QPushButton* cancelButton_;
};

// What the task's own wake-ups end the local loop with; anything else means
// the application is quitting and its loops no longer wait.
constexpr int kWoken = 1;

int running = 0;

}  // namespace

bool runLongTask(QWidget* owner, const QString& label,
                 const std::function<void(const platform::CancelToken&)>& work) {
    QEventLoop loop;
    // Lives on this thread, so the worker's last word arrives through its queue.
    QObject receiver;
    ++running;
    const auto leave = qScopeGuard([] { --running; });
    const LockedPanes locked(owner);
    Worker worker(work, [&] {
        QMetaObject::invokeMethod(
            &receiver, [&loop] { loop.exit(kWoken); }, Qt::QueuedConnection);
    });
    // Once the application quits, the command runs to its end as it did
    // before it had a worker.
    const auto wait = [&](QEventLoop::ProcessEventsFlags flags) {
        if (loop.exec(flags) != kWoken) {
            worker.Join();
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
    while (!worker.Done() && !showNow) {
        wait(QEventLoop::ExcludeUserInputEvents);
    }
    if (!worker.Done()) {
        BusyIndicator progress(label, owner);
        QObject::connect(&progress, &QProgressDialog::canceled, &loop,
                         [&worker] { worker.Cancel(); });
        progress.show();
        while (!worker.Done()) {
            wait(QEventLoop::AllEvents);
        }
    }
    return worker.Outcome();
}

bool longTaskRunning() {
    return running > 0;
}

}  // namespace ui
