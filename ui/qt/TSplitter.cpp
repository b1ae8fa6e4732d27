/*
 * Turns a mouse drag on the divider into a new width for the control beside it. A left press
 * records where the divider was grabbed and shows the line, moves shift only that line, and the
 * release resizes the control and emits moved(). The keyboard is grabbed while the drag lasts,
 * because the divider takes no focus and Escape would not reach it otherwise; endDrag() gives it
 * back on release and on cancel alike.
 */
#include "ui/qt/TSplitter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/commands/FormLayout.h"

namespace ui {
namespace {

class DragLine : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QBrush(palette().color(QPalette::WindowText), Qt::Dense4Pattern));
    }
};

}  // namespace

TSplitter::TSplitter(QWidget* resized, QWidget* parent)
    : QWidget(parent), resized_(resized), line_(new DragLine(parent)) {
    setCursor(Qt::SplitHCursor);
    setFocusPolicy(Qt::NoFocus);
    line_->setAttribute(Qt::WA_TransparentForMouseEvents);
    line_->hide();
}

int TSplitter::proposedWidth(QMouseEvent* event) const {
    // Grabbed 3 pixels in, with the pointer at 253 in the parent, the divider's left edge would be
    // 250; for a control starting at 10 the width asked for is 240.
    const int x = mapToParent(event->position().toPoint()).x() - grabOffset_;
    return commands::layout::SourceWidthForDrop(x - resized_->x(), parentWidget()->width(),
                                                width());
}

void TSplitter::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    dragging_ = true;
    grabOffset_ = event->position().toPoint().x();
    line_->setGeometry(geometry());
    line_->raise();
    line_->show();
    grabKeyboard();
}

void TSplitter::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) {
        line_->move(resized_->x() + proposedWidth(event), y());
    }
}

void TSplitter::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton) {
        return;
    }
    const int width = proposedWidth(event);
    endDrag();
    resized_->resize(width, resized_->height());
    emit moved();
}

void TSplitter::keyPressEvent(QKeyEvent* event) {
    if (dragging_ && event->key() == Qt::Key_Escape) {
        endDrag();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TSplitter::endDrag() {
    dragging_ = false;
    line_->hide();
    releaseKeyboard();
}

}  // namespace ui
