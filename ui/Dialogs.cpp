/*
 * Shows a modal notice that is sized and centred by hand before it blocks for an answer.
 */
#include "ui/Dialogs.h"

#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "ui/TApplication.h"

namespace ui {

void ShowMessage(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, Application()->Title(), text, QMessageBox::NoButton,
                    owner);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    // Escape and closing the window then count as pressing OK.
    box.setEscapeButton(ok);
    // The centring below reads box.size(), so the box takes its final size first.
    box.adjustSize();
    if (QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen()) {
        box.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, box.size(),
                                            screen->availableGeometry()));
    }
    box.exec();
}

}  // namespace ui
