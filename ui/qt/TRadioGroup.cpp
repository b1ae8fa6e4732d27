#include "ui/qt/TRadioGroup.h"

#include <QRadioButton>

#include <algorithm>

namespace ui {

TRadioGroup::TRadioGroup(const QString& caption, int columns, const QStringList& items,
                         QWidget* parent)
    : QGroupBox(caption, parent), columns_(columns) {
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        buttons_.addButton(button, i);
    }
    arrangeButtons();
}

void TRadioGroup::setItemIndex(int index) {
    if (QAbstractButton* button = buttons_.button(index)) {
        button->setChecked(true);
    }
}

QRadioButton* TRadioGroup::item(int index) const {
    return static_cast<QRadioButton*>(buttons_.button(index));
}

void TRadioGroup::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    arrangeButtons();
}

void TRadioGroup::arrangeButtons() {
    constexpr int kFrame = 10;
    constexpr int kFirstLeft = 8;
    const int slot = (width() - kFrame) / columns_;
    // Centred in the room the style leaves below the caption.
    const QRect room = contentsRect();
    for (QAbstractButton* button : buttons_.buttons()) {
        const int height = std::min(button->sizeHint().height(), room.height());
        const int top = room.top() + (room.height() - height) / 2;
        button->setGeometry(kFirstLeft + buttons_.id(button) * slot, top, slot, height);
    }
}

}  // namespace ui
