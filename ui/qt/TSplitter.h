#pragma once

#include <QWidget>

namespace ui {

// The divider that resizes the control on its left. A drag shows a hatched
// line at the tentative position and resizes only on release; Esc cancels.
class TSplitter : public QWidget {
    Q_OBJECT

  public:
    TSplitter(QWidget* resized, QWidget* parent);

  signals:
    void moved();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    int proposedWidth(QMouseEvent* event) const;
    void endDrag();

    QWidget* resized_;
    QWidget* line_;
    int grabOffset_ = 0;
    bool dragging_ = false;
};

}  // namespace ui
