#include "ui/qt/PaneEditor.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include <memory>
#include <utility>

#include "ui/qt/PaneMimeData.h"
#include "ui/qt/TMemo.h"

namespace ui {

PaneEditor::PaneEditor(TMemo* memo) : QsciScintilla(memo), memo_(memo) {}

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

void PaneEditor::keyPressEvent(QKeyEvent* event) {
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QWidget::focusNextPrevChild(event->key() == Qt::Key_Tab &&
                                    !(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    QsciScintilla::keyPressEvent(event);
}

}  // namespace ui
