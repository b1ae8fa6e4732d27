/*
 * Asks what to find and how. The constructor fills the controls from an earlier request and ties
 * the buttons to accept and reject; once the dialog is accepted, request() reads the controls back
 * into the same form, so one search's answer can start the next.
 */
#include "ui/qt/FindDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <string_view>

#include "ui/commands/Commands.h"

namespace ui {
namespace {

QString qstr(std::u16string_view text) {
    return QStringView(text.data(), static_cast<qsizetype>(text.size())).toString();
}

}  // namespace

FindDialog::FindDialog(const commands::FindRequest& start, QWidget* owner) : QDialog(owner) {
    setWindowTitle(qstr(commands::kFindCaption));
    // Takes the "?" button out of the title bar.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* label = new QLabel(qstr(commands::kFindWhatCaption), this);
    findWhat = new QLineEdit(QString::fromStdString(start.needle), this);
    findWhat->selectAll();
    label->setBuddy(findWhat);
    matchCase = new QCheckBox(qstr(commands::kMatchCaseCaption), this);
    matchCase->setChecked(start.matchCase);
    auto* direction = new QGroupBox(qstr(commands::kDirectionCaption), this);
    // Sharing the group box as parent makes the two buttons exclusive, so checking one clears the
    // other.
    up = new QRadioButton(qstr(commands::kUpCaption), direction);
    down = new QRadioButton(qstr(commands::kDownCaption), direction);
    (start.up ? up : down)->setChecked(true);
    auto* directions = new QHBoxLayout(direction);
    directions->addWidget(up);
    directions->addWidget(down);

    findNext = new QPushButton(qstr(commands::kFindNextCaption), this);
    findNext->setDefault(true);
    // The first text was set before textChanged was connected, so the button's state has to be set
    // here once by hand.
    findNext->setEnabled(!findWhat->text().isEmpty());
    cancel = new QPushButton(qstr(commands::kCancelCaption), this);
    connect(findWhat, &QLineEdit::textChanged, this,
            [this](const QString& text) { findNext->setEnabled(!text.isEmpty()); });
    connect(findNext, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(findWhat, 0, 1, 1, 2);
    grid->addWidget(matchCase, 1, 0, 1, 2, Qt::AlignBottom);
    grid->addWidget(direction, 1, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(findNext);
    buttons->addWidget(cancel);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 3, 2, 1);
    // Holds the dialog at its layout's preferred size, so the user cannot resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

// Reads the live controls, so call it while the dialog exists. The needle is UTF-8, and a false
// `up` means down.
commands::FindRequest FindDialog::request() const {
    return {findWhat->text().toStdString(), matchCase->isChecked(), up->isChecked()};
}

}  // namespace ui
