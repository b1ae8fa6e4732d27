#include "ui/qt/PaneEditor.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPalette>
#include <QWheelEvent>

#include <memory>
#include <optional>
#include <utility>

#include "ui/qt/PaneKeys.h"
#include "ui/qt/PaneMimeData.h"
#include "ui/qt/TMemo.h"

namespace ui {

PaneEditor::PaneEditor(TMemo* memo) : QsciScintilla(memo), memo_(memo) {
    BindPaneKeys(*this);
    showSelection(hasFocus());
}

QMimeData* PaneEditor::toMimeData(const QByteArray& text, bool rectangular) const {
    // A column selection needs the editor's own marker.
    if (rectangular) {
        return QsciScintilla::toMimeData(text, rectangular);
    }
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const long end = SendScintilla(SCI_GETSELECTIONEND);
    if (memo_->tails_.empty() || SendScintilla(SCI_GETSELECTIONS) != 1 ||
        end - start != text.size()) {
        return new PaneMimeData(text);
    }
    return new PaneMimeData(memo_->wholeText(start, end));
}

QByteArray PaneEditor::fromMimeData(const QMimeData* source, bool& rectangular) const {
    if (const auto* own = dynamic_cast<const PaneMimeData*>(source)) {
        rectangular = false;
        return memo_->cutPasted(own->utf8());
    }
    QByteArray bytes = QsciScintilla::fromMimeData(source, rectangular);
    return rectangular ? bytes : memo_->cutPasted(std::move(bytes));
}

void PaneEditor::contextMenuEvent(QContextMenuEvent* event) {
    const std::unique_ptr<QMenu> menu(memo_->createContextMenu());
    menu->exec(event->globalPos());
}

bool PaneEditor::event(QEvent* event) {
    // The pane's own keys go to it ahead of any shortcut of the window; a key
    // it does not take, Ctrl+F say, is left to the window.
    if (event->type() == QEvent::ShortcutOverride &&
        PaneActionOf(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QsciScintilla::event(event);
}

// A plain edit field has no zoom: with Ctrl held, the wheel scrolls.
void PaneEditor::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QsciScintilla::wheelEvent(event);
        return;
    }
    QWheelEvent plain(event->position(), event->globalPosition(), event->pixelDelta(),
                      event->angleDelta(), event->buttons(),
                      event->modifiers() & ~Qt::ControlModifier, event->phase(), event->inverted(),
                      event->source());
    QsciScintilla::wheelEvent(&plain);
    event->setAccepted(plain.isAccepted());
}

void PaneEditor::keyPressEvent(QKeyEvent* event) {
    using commands::pane_keys::Action;
    const std::optional<Action> action = PaneActionOf(*event);
    if (action == Action::FocusNext || action == Action::FocusPrevious) {
        QWidget::focusNextPrevChild(action == Action::FocusNext);
        return;
    }
    // A key the pane does not bind types nothing with Ctrl held, as in Qt's
    // own text fields (Ctrl with Alt may be AltGr, which types).
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (!action && (modifiers == Qt::ControlModifier ||
                    modifiers == (Qt::ControlModifier | Qt::ShiftModifier))) {
        event->ignore();
        return;
    }
    QsciScintilla::keyPressEvent(event);
}

// Qt's own text fields, QPlainTextEdit among them, draw the selection in the
// palette's active colours while they have the focus and in its inactive
// ones otherwise; the editor would draw it alike always. Fusion's palette
// has the two alike, so there the selection stays as a plain text field
// shows it; a desktop palette with a paler inactive colour shows it paler.
// Hiding it, as a Windows edit field does, is not what Qt's fields do.
void PaneEditor::showSelection(bool focused) {
    const QPalette::ColorGroup group = focused ? QPalette::Active : QPalette::Inactive;
    setSelectionBackgroundColor(palette().color(group, QPalette::Highlight));
    setSelectionForegroundColor(palette().color(group, QPalette::HighlightedText));
}

void PaneEditor::focusInEvent(QFocusEvent* event) {
    QsciScintilla::focusInEvent(event);
    showSelection(true);
}

void PaneEditor::focusOutEvent(QFocusEvent* event) {
    QsciScintilla::focusOutEvent(event);
    showSelection(false);
}

void PaneEditor::changeEvent(QEvent* event) {
    QsciScintilla::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        showSelection(hasFocus());
    }
}

}  // namespace ui
