#include "ui/qt/Dialogs.h"

#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "ui/qt/TApplication.h"

namespace ui {
namespace {

// A message box settles its size only as it shows, so it is centred then.
class CentredMessageBox : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

  protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        const QWidget* owner = parentWidget();
        if (const QScreen* screen =
                owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen()) {
            const QRect frame = frameGeometry();
            QRect centred = frame;
            centred.moveCenter(screen->availableGeometry().center());
            move(pos() + centred.topLeft() - frame.topLeft());
        }
    }
};

}  // namespace

void showMessage(QWidget* owner, const QString& text) {
    CentredMessageBox box(QMessageBox::NoIcon, Application()->title(), text, QMessageBox::NoButton,
                          owner);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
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
