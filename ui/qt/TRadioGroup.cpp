/*
 * Builds radio buttons inside a group box and handles their arrow keys itself. Each button's id in
 * the button group is its item index, so the chosen item, the arrow target and the column slot all
 * follow from that one number. The constructor fills the group and lays it out, each resize lays
 * it out again, and key presses arrive through the event filter set on the buttons.
 */
#include "ui/qt/TRadioGroup.h"

#include <QKeyEvent>
#include <QRadioButton>

#include <algorithm>
#include <optional>

#include "ui/commands/FormLayout.h"
#include "ui/commands/FormatChoice.h"

namespace ui {
namespace {

std::optional<commands::Arrow> arrowOf(int key) {
    switch (key) {
        case Qt::Key_Left:
            return commands::Arrow::Left;
        case Qt::Key_Up:
            return commands::Arrow::Up;
        case Qt::Key_Right:
            return commands::Arrow::Right;
        case Qt::Key_Down:
            return commands::Arrow::Down;
        default:
            return std::nullopt;
    }
}

}  // namespace

TRadioGroup::TRadioGroup(const QString& caption, int columns, const QStringList& items,
                         QWidget* parent)
    : QGroupBox(caption, parent), columns_(columns) {
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        buttons_.addButton(button, i);
        // Before the button's own arrow keys, which stop at the ends and
        // leave Up and Down to the form in a row.
        button->installEventFilter(this);
    }
    arrangeButtons();
}

// An index that no button has, such as -1, leaves the choice as it is.
void TRadioGroup::setItemIndex(int index) {
    if (QAbstractButton* button = buttons_.button(index)) {
        button->setChecked(true);
    }
}

// Null for an index without a button. The cast holds because the constructor adds nothing but
// QRadioButtons.
QRadioButton* TRadioGroup::item(int index) const {
    return static_cast<QRadioButton*>(buttons_.button(index));
}

void TRadioGroup::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    arrangeButtons();
}

bool TRadioGroup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return QGroupBox::eventFilter(watched, event);
    }
    // id() gives -1 for a null or foreign button, which the check below passes on to the base
    // class.
    const int from = buttons_.id(qobject_cast<QAbstractButton*>(watched));
    const std::optional<commands::Arrow> arrow = arrowOf(static_cast<QKeyEvent*>(event)->key());
    if (from < 0 || !arrow) {
        return QGroupBox::eventFilter(watched, event);
    }
    QAbstractButton* next = buttons_.button(
        commands::ItemAfterArrow(from, static_cast<int>(buttons_.buttons().size()), *arrow));
    // Unlike setChecked(), click() also emits clicked, as a mouse would.
    next->click();
    // A keyboard reason, so the focus shows as after Tab.
    const bool back = *arrow == commands::Arrow::Left || *arrow == commands::Arrow::Up;
    next->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    // Consumed here, or the button would act on the same arrow a second time.
    return true;
}

void TRadioGroup::arrangeButtons() {
    // Centred in the room the style leaves below the caption.
    const QRect room = contentsRect();
    for (QAbstractButton* button : buttons_.buttons()) {
        const int height = std::min(button->sizeHint().height(), room.height());
        // In a room 40 high starting at 15, a button 20 high gets top 15 + 10 = 25.
        const int top = room.top() + (room.height() - height) / 2;
        const commands::layout::Slot slot =
            commands::layout::FormatSlot(buttons_.id(button), width(), columns_);
        button->setGeometry(slot.left, top, slot.width, height);
    }
}

}  // namespace ui
