/*
 * Shows the state of a commands::TidyDialog in widgets and carries the user's changes back to it.
 * The option widgets are filled once in the constructor and read back only in accept(), while file
 * changes and group checks go to the commands' object at once, so cancelling does not undo those.
 * showLists() rebuilds both lists from that object when the files change, and keepChecks() copies
 * the check marks the other way, pairing groups with list rows by position.
 */
#include "ui/qt/TidyDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/commands/Commands.h"
#include "ui/commands/Tidy.h"
#include "ui/qt/TApplication.h"
#include "ui/qt/Text.h"

namespace ui {
namespace {

// Adds the items in the array's order, so the box's current index is the very number the commands
// keep for the choice.
template <std::size_t N>
QComboBox* choice(const std::u16string_view (&items)[N], int index, QWidget* parent) {
    auto* box = new QComboBox(parent);
    for (const std::u16string_view item : items) {
        box->addItem(qstr(item));
    }
    box->setCurrentIndex(index);
    return box;
}

// The buddy is the widget that gets the focus when a shortcut marked in the caption is pressed.
QLabel* label(std::u16string_view caption, QWidget* buddy, QWidget* parent) {
    auto* shown = new QLabel(qstr(caption), parent);
    shown->setBuddy(buddy);
    return shown;
}

}  // namespace

TidyDialog::TidyDialog(commands::TidyDialog& tidy, QWidget* owner) : QDialog(owner), tidy_(tidy) {
    setWindowTitle(qstr(commands::kTidyCaption));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    files = new QListWidget(this);
    addFiles = new QPushButton(qstr(commands::kTidyAddFilesCaption), this);
    removeFile = new QPushButton(qstr(commands::kTidyRemoveFileCaption), this);
    groups = new QListWidget(this);
    dedupe = choice(commands::kTidyDedupeItems, tidy.dedupe, this);
    sort = choice(commands::kTidySortItems, tidy.sort, this);
    groupsByName = new QCheckBox(qstr(commands::kTidyGroupsByNameCaption), this);
    groupsByName->setChecked(tidy.groupsByName);
    renameRules = new QPlainTextEdit(qstr(tidy.renameRules), this);
    renameRules->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the next control instead of typing a tab, so the keyboard can leave this
    // field.
    renameRules->setTabChangesFocus(true);
    nameFromTvgName = new QCheckBox(qstr(commands::kTidyNameFromTvgNameCaption), this);
    nameFromTvgName->setChecked(tidy.nameFromTvgName);
    ignoreCase = new QCheckBox(qstr(commands::kTidyIgnoreCaseCaption), this);
    ignoreCase->setChecked(tidy.ignoreCase);
    ok = new QPushButton(qstr(commands::kOkCaption), this);
    ok->setDefault(true);
    cancel = new QPushButton(qstr(commands::kCancelCaption), this);

    // An added file may be slow to read: the long task's indicator shows,
    // and a failure comes up in the error box with the dialog still open.
    TApplication* app = Application();
    connect(addFiles, &QPushButton::clicked, this, app->guarded([this] { addFilesClick(); }));
    connect(removeFile, &QPushButton::clicked, this, &TidyDialog::removeFileClick);
    // The row is -1 when no file is current, and then there is nothing to remove.
    connect(files, &QListWidget::currentRowChanged, this,
            [this](int row) { removeFile->setEnabled(row >= 0); });
    connect(groups, &QListWidget::itemChanged, this, &TidyDialog::keepChecks);
    connect(ok, &QPushButton::clicked, this, &TidyDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* fileButtons = new QVBoxLayout;
    fileButtons->addWidget(addFiles);
    fileButtons->addWidget(removeFile);
    fileButtons->addStretch();
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(files, 1);
    fileRow->addLayout(fileButtons);
    auto* choices = new QFormLayout;
    choices->addRow(label(commands::kTidyDedupeCaption, dedupe, this), dedupe);
    choices->addRow(label(commands::kTidySortCaption, sort, this), sort);
    choices->addRow(QString(), groupsByName);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* all = new QVBoxLayout(this);
    all->addWidget(label(commands::kTidyFilesCaption, files, this));
    all->addLayout(fileRow);
    all->addWidget(label(commands::kTidyGroupsCaption, groups, this));
    all->addWidget(groups, 2);
    all->addLayout(choices);
    all->addWidget(label(commands::kTidyRenameCaption, renameRules, this));
    all->addWidget(renameRules, 1);
    all->addWidget(nameFromTvgName);
    all->addWidget(ignoreCase);
    all->addLayout(buttons);

    files->setMaximumHeight(fontMetrics().height() * 5);
    resize(fontMetrics().averageCharWidth() * 60, fontMetrics().height() * 36);
    showLists();
}

// Every option is written before Accept() judges them. If it returns false the dialog stays open,
// and the options written so far stay in the commands' object even if the user then cancels.
void TidyDialog::accept() {
    tidy_.dedupe = dedupe->currentIndex();
    tidy_.sort = sort->currentIndex();
    tidy_.groupsByName = groupsByName->isChecked();
    tidy_.renameRules = utf16(renameRules->toPlainText());
    tidy_.nameFromTvgName = nameFromTvgName->isChecked();
    tidy_.ignoreCase = ignoreCase->isChecked();
    if (tidy_.Accept()) {
        QDialog::accept();
    }
}

void TidyDialog::addFilesClick() {
    if (tidy_.AddFiles()) {
        showLists();
        files->setCurrentRow(files->count() - 1);
    }
}

void TidyDialog::removeFileClick() {
    const int row = files->currentRow();
    if (row >= 0) {
        tidy_.RemoveFile(static_cast<std::size_t>(row));
        showLists();
        // Keeps the selection at the same place. Removing row 2 of three files leaves a count of
        // 2, so min(2, 1) picks row 1; removing the only file gives min(0, -1) = -1, no row.
        files->setCurrentRow(std::min(row, files->count() - 1));
    }
}

void TidyDialog::showLists() {
    files->clear();
    for (const std::u16string& file : tidy_.Files()) {
        files->addItem(qstr(file));
    }
    // Set here as well as by currentRowChanged, which is not emitted when there was no current row
    // before and is none now, as on the first fill.
    removeFile->setEnabled(files->currentRow() >= 0);
    // Without this, setFlags() on a new item would emit itemChanged and run keepChecks() while the
    // item has no check state yet. That reads as unchecked, so the group's keep would be
    // overwritten with false just before the next line reads it.
    const QSignalBlocker quiet(groups);
    groups->clear();
    for (const commands::TidyDialog::Group& group : tidy_.Groups()) {
        auto* item = new QListWidgetItem(qstr(commands::TidyDialog::GroupLabel(group)), groups);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(group.keep ? Qt::Checked : Qt::Unchecked);
    }
}

// One changed item rewrites the flags of all rows, which is harmless to the others as they already
// agree. The loop stops at the shorter of the two lists, so neither is read past its end.
void TidyDialog::keepChecks() {
    std::vector<commands::TidyDialog::Group>& all = tidy_.Groups();
    for (int row = 0; row < groups->count() && row < static_cast<int>(all.size()); ++row) {
        all[static_cast<std::size_t>(row)].keep = groups->item(row)->checkState() == Qt::Checked;
    }
}

}  // namespace ui
