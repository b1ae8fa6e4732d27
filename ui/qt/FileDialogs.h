#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace ui {

// A file chooser that keeps, within one run, the path last chosen and offers
// it the next time. Modal and owned by the form.
class TFileDialog : public QObject {
    Q_OBJECT

  public:
    QString fileName;
    // Pairs of display name and pattern separated by "|".
    QString filter;
    // 1-based, as the chosen type is kept between uses.
    int filterIndex = 1;
    QString defaultExt;

  protected:
    explicit TFileDialog(QWidget* owner);
    // Shows the dialog; false when the user cancels.
    bool executeAs(bool save);

  private:
    QWidget* owner_;
};

class TOpenDialog : public TFileDialog {
    Q_OBJECT

  public:
    explicit TOpenDialog(QWidget* owner) : TFileDialog(owner) {}
    bool execute() { return executeAs(false); }
};

class TSaveDialog : public TFileDialog {
    Q_OBJECT

  public:
    explicit TSaveDialog(QWidget* owner) : TFileDialog(owner) {}
    bool execute() { return executeAs(true); }
};

}  // namespace ui
