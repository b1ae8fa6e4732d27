/*
 * A repeating timer looks for the active modal widget and answers it according to its type, which
 * works because a modal dialog's own event loop still runs timers. Message boxes are recorded
 * before they are answered, and file dialogs use up the prepared answers by position. Progress
 * dialogs are counted separately, by an event filter on the application, since one may come and go
 * between two polls.
 */
#include "ModalWatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QProgressDialog>
#include <QTest>

ModalWatcher::ModalWatcher() {
    connect(&timer_, &QTimer::timeout, this, &ModalWatcher::poll);
    timer_.start(10);
    qApp->installEventFilter(this);
}

bool ModalWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && qobject_cast<QProgressDialog*>(watched) != nullptr) {
        ++progressDialogsShown;
    }
    // False lets the event go on to its receiver; the filter only watches.
    return false;
}

void ModalWatcher::poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        // Not on screen yet: a later poll takes it, with its final geometry.
        if (!box->isVisible()) {
            return;
        }
        // Filled in the order of Box's fields; the empty braces are the button list, completed
        // below. observe() runs now, while the box is still up.
        Box seen{box->windowTitle(),   box->text(),
                 box->icon(),          {},
                 box->isModal(),       box->parentWidget(),
                 box->frameGeometry(), observe ? observe() : QString()};
        for (QAbstractButton* button : box->buttons()) {
            seen.buttons.append(button->text());
        }
        boxes.push_back(seen);
        if (answerBox) {
            answerBox(*box);
        } else {
            QTest::keyClick(box, Qt::Key_Return);
        }
    } else if (auto* progress = qobject_cast<QProgressDialog*>(modal)) {
        // Without an answer it stays open, and each later poll offers it again.
        if (progress->isVisible() && answerProgress) {
            answerProgress(*progress);
        }
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        if (!dialog->isVisible()) {
            return;
        }
        // Counted before answering, so a dialog left open by its answer gets the next one at the
        // following poll.
        const int index = fileDialogsSeen++;
        // An empty function in the list cancels its dialog, just as running past the end does.
        if (index < static_cast<int>(fileDialogAnswers.size()) && fileDialogAnswers[index]) {
            fileDialogAnswers[index](*dialog);
        } else {
            dialog->reject();
        }
    }
}
