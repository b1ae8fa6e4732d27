#include "ui/qt/TRadioGroup.h"

#include <QRadioButton>

#include <algorithm>

#include "ui/commands/FormLayout.h"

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
    // Centred in the room the style leaves below the caption.
    const QRect room = contentsRect();
    for (QAbstractButton* button : buttons_.buttons()) {
        const int height = std::min(button->sizeHint().height(), room.height());
        const int top = room.top() + (room.height() - height) / 2;
        const commands::layout::Slot slot =
            commands::layout::FormatSlot(buttons_.id(button), width(), columns_);
        button->setGeometry(slot.left, top, slot.width, height);
    }
}

}  // namespace ui
