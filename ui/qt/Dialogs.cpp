#include "ui/qt/Dialogs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include <algorithm>

#include "ui/qt/TApplication.h"

namespace ui {
namespace {

// How wide a box must be for its caption to show whole in a window
// manager's title bar, which draws it in a bold font of its own beside the
// window's icon and its minimize, maximize and close buttons: the caption in
// the bold title font, and room for six squares of the title bar's height,
// the icon, the buttons and the spaces between them.
int widthForCaption(const QWidget& box) {
    QStyleOptionTitleBar bar;
    bar.initFrom(&box);
    const int square = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, &box);
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(box.windowTitle()) + 6 * square;
}

// A message box settles its size only as it shows, so it is widened for its
// caption and centred then.
class CentredMessageBox : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

  protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        fitCaption();
        if (const QScreen* screen = ownerScreen()) {
            const QRect frame = frameGeometry();
            QRect centred = frame;
            centred.moveCenter(screen->availableGeometry().center());
            move(pos() + centred.topLeft() - frame.topLeft());
        }
    }

    // The box settles its size again on each layout request.
    bool event(QEvent* event) override {
        const bool handled = QMessageBox::event(event);
        if (event->type() == QEvent::LayoutRequest && isVisible()) {
            fitCaption();
        }
        return handled;
    }

  private:
    const QScreen* ownerScreen() const {
        const QWidget* owner = parentWidget();
        return owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    }

    // The box leaves its caption only some 50 pixels beside the caption's own
    // width, which a window manager's buttons take: it came out cut short.
    void fitCaption() {
        int needed = widthForCaption(*this);
        if (const QScreen* screen = ownerScreen()) {
            needed = std::min(needed, screen->availableGeometry().width());
        }
        if (width() >= needed) {
            return;
        }
        const int height =
            layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(needed) : this->height();
        setFixedSize(needed, height);
        // As the box does after sizing itself: the request the new size
        // posts would only size it back.
        QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
    }
};

}  // namespace

void showMessage(QWidget* owner, const QString& text) {
    CentredMessageBox box(QMessageBox::NoIcon, Application()->title(), text, QMessageBox::Ok,
                          owner);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

bool askYesNo(QWidget* owner, const QString& text) {
    CentredMessageBox box(QMessageBox::Question, Application()->title(), text,
                          QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace ui
