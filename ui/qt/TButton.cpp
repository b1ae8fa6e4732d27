#include "ui/qt/TButton.h"

#include <QKeyEvent>

namespace ui {

TButton::TButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    // Enter is this button's own key, never a default button's.
    setAutoDefault(false);
}

void TButton::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && modifiers == Qt::NoModifier && !event->isAutoRepeat()) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

}  // namespace ui
