#pragma once

#include <QMessageBox>
#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

class QFileDialog;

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

    std::vector<Box> boxes;
    int fileDialogsSeen = 0;

  private:
    void poll();

    QTimer timer_;
};
