#pragma once

#include <QPushButton>

namespace ui {

// A command button that Enter presses as well as Space, as on the desktops
// whose forms this window follows.
class TButton : public QPushButton {
    Q_OBJECT

  public:
    TButton(const QString& caption, QWidget* parent);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace ui
