#pragma once

#include <QMessageBox>
#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

class QFileDialog;
class QProgressDialog;

// Answers modal dialogs as a person would, so commands that show them can run
// unattended, and records what each message box showed.
class ModalWatcher : public QObject {
    Q_OBJECT

  public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QStringList buttons;
        bool modal;
        QWidget* owner;
        QRect frame;
        // Whatever the test asked to observe while the box was up.
        QString observed;
    };

    ModalWatcher();

    // What to note down while a message box is showing.
    std::function<QString()> observe;
    // How to answer a message box; by default the Enter key, as a person would.
    std::function<void(QMessageBox&)> answerBox;
    // How to answer the next file dialogs, in order; an empty list cancels.
    std::vector<std::function<void(QFileDialog&)>> fileDialogAnswers;

    // How to answer a busy indicator while it shows; by default it is left
    // to run.
    std::function<void(QProgressDialog&)> answerProgress;

    std::vector<Box> boxes;
    int fileDialogsSeen = 0;
    // Every busy indicator shown, however briefly.
    int progressDialogsShown = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void poll();

    QTimer timer_;
};
