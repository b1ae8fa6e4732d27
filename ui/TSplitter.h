#pragma once

#include <QWidget>

namespace ui {

// The divider that resizes the control on its left. A drag shows a hatched
// line at the tentative position and resizes only on release; Esc cancels.
class TSplitter : public QWidget {
    Q_OBJECT

  public:
    static constexpr int MinSize = 30;

    TSplitter(QWidget* resized, QWidget* parent);

    // The resized control's width for a drop at `proposed`, given the room
    // the parent leaves: snaps shut at MinSize or less, keeps MinSize for the
    // control on the right.
    static int Constrain(int proposed, int parentWidth, int splitterWidth);

  signals:
    void Moved();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    int ProposedWidth(QMouseEvent* event) const;
    void EndDrag();

    QWidget* resized_;
    QWidget* line_;
    int grabOffset_ = 0;
    bool dragging_ = false;
};

}  // namespace ui
