#pragma once

#include <QDialog>

#include "ui/commands/Find.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ui {

// The find dialog: the text, match case and the direction. Modal; 查找下一个
// accepts it, 取消 and Esc reject it, and it finds nothing itself.
class FindDialog : public QDialog {
    Q_OBJECT

  public:
    FindDialog(const commands::FindRequest& start, QWidget* owner);

    commands::FindRequest request() const;

    QLineEdit* findWhat;
    QCheckBox* matchCase;
    QRadioButton* up;
    QRadioButton* down;
    QPushButton* findNext;
    QPushButton* cancel;
};

}  // namespace ui
