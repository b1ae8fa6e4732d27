#include "ui/qt/LongTask.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <utility>

#include "ui/commands/Commands.h"
#include "ui/qt/TApplication.h"
#include "ui/qt/TMemo.h"
#include "ui/qt/Text.h"

namespace ui {
namespace {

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
// stop: the box stays until the task closes it.
class BusyIndicator : public QProgressDialog {
  public:
    BusyIndicator(const QString& label, QWidget* owner)
        : QProgressDialog(label, QString(), 0, 0, owner),
          cancelButton_(new QPushButton(qstr(commands::kCancelCaption))) {
        setCancelButton(cancelButton_);
        // By default the dialog hides itself when cancelled.
        disconnect(this, &QProgressDialog::canceled, this, nullptr);
        setWindowModality(Qt::WindowModal);
        setWindowTitle(Application()->title());
    }

    void setCancelEnabled(bool enabled) { cancelButton_->setEnabled(enabled); }

    // QDialog hides itself here on its close button.
    void reject() override {}

  private:
    QPushButton* cancelButton_;
};

// What the task's own wake-ups end the local loop with; anything else means
// the application is quitting and its loops no longer wait.
constexpr int kWoken = 1;

class Host : public commands::LongTaskHost {
  public:
    explicit Host(QWidget* owner) : owner_(owner), locked_(owner) {}

    // The receiver lives on the window's thread, so the worker's last word
    // arrives through its queue.
    void Deliver() override {
        QMetaObject::invokeMethod(
            &receiver_, [this] { loop_.exit(kWoken); }, Qt::QueuedConnection);
    }

    bool Wait(std::optional<std::chrono::milliseconds> timeout, bool inputWaits) override {
        QTimer timer;
        if (timeout) {
            timer.setSingleShot(true);
            QObject::connect(&timer, &QTimer::timeout, &loop_, [this] { loop_.exit(kWoken); });
            timer.start(*timeout);
        }
        return loop_.exec(inputWaits ? QEventLoop::ExcludeUserInputEvents
                                     : QEventLoop::AllEvents) == kWoken;
    }

    void ShowIndicator(std::u16string_view label, std::function<void()> cancel) override {
        indicator_ = std::make_unique<BusyIndicator>(qstr(label), owner_);
        QObject::connect(indicator_.get(), &QProgressDialog::canceled, &receiver_,
                         std::move(cancel));
        indicator_->show();
    }
    void HideIndicator() override { indicator_.reset(); }
    void EnableCancel(bool enabled) override { indicator_->setCancelEnabled(enabled); }
    void SetIndicatorLabel(std::u16string_view label) override {
        indicator_->setLabelText(qstr(label));
    }

  private:
    QWidget* owner_;
    const LockedPanes locked_;
    QEventLoop loop_;
    QObject receiver_;
    std::unique_ptr<BusyIndicator> indicator_;
};

}  // namespace

bool runLongTask(QWidget* owner, std::u16string_view label, const commands::LongWork& work,
                 const commands::LongTaskProgress* progress) {
    Host host(owner);
    return commands::RunLongTask(host, label, work, progress);
}

}  // namespace ui
