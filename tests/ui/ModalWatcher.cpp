#include "ModalWatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QTest>

ModalWatcher::ModalWatcher() {
    connect(&timer_, &QTimer::timeout, this, &ModalWatcher::poll);
    timer_.start(10);
}

void ModalWatcher::poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        if (!box->isVisible()) {
            return;
        }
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
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        if (!dialog->isVisible()) {
            return;
        }
        const int index = fileDialogsSeen++;
        if (index < static_cast<int>(fileDialogAnswers.size()) && fileDialogAnswers[index]) {
            fileDialogAnswers[index](*dialog);
        } else {
            dialog->reject();
        }
    }
}
