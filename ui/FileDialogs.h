#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace ui {

// A file chooser that keeps, within one run, the path last chosen and offers
// it the next time. Modal and owned by the form.
class TOpenDialog : public QObject {
    Q_OBJECT

  public:
    explicit TOpenDialog(QWidget* owner);

    // Shows the dialog; false when the user cancels.
    bool Execute();

    QString FileName;
    // Pairs of display name and pattern separated by "|".
    QString Filter;
    // 1-based, as the chosen type is kept between uses.
    int FilterIndex = 1;
    QString DefaultExt;

  protected:
    bool ExecuteAs(bool save);

  private:
    QWidget* owner_;
};

class TSaveDialog : public TOpenDialog {
    Q_OBJECT

  public:
    using TOpenDialog::TOpenDialog;
    bool Execute() { return ExecuteAs(true); }
};

}  // namespace ui
