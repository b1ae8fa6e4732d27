/*
 * Runs a Qt file chooser from the fields its caller sets and writes the choice back into them.
 * executeAs() offers the last type and path, and on acceptance stores the new ones for the next
 * use; a cancel changes neither.
 */
#include "ui/qt/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>

#include <string_view>
#include <vector>

#include "ui/commands/FileTypes.h"
#include "ui/qt/Text.h"

namespace ui {

TFileDialog::TFileDialog(QWidget* owner) : QObject(owner), owner_(owner) {}

bool TFileDialog::executeAs(bool save) {
    QFileDialog dialog(owner_);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A missing file may be named; opening it then reports the failure.
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt would ask about the name as typed, before an extension is added below.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);

    const std::vector<commands::FileType> types = commands::FileTypesOf(utf16(filter));
    QStringList nameFilters;
    for (const commands::FileType& type : types) {
        nameFilters.append(qstr(commands::FileTypeLabel(type)));
    }
    if (!nameFilters.isEmpty()) {
        dialog.setNameFilters(nameFilters);
        // filterIndex counts from 1, so 2 picks entry 1; one out of range falls back to the first.
        dialog.selectNameFilter(nameFilters.value(filterIndex - 1, nameFilters.first()));
    }
    if (!fileName.isEmpty()) {
        dialog.selectFile(fileName);
    }

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }

    QString chosen = dialog.selectedFiles().first();
    // Gives -1 when the selected filter is not in the list, and filterIndex then stays as it was.
    const qsizetype typeIndex = nameFilters.indexOf(dialog.selectedNameFilter());
    if (typeIndex >= 0) {
        filterIndex = static_cast<int>(typeIndex) + 1;
    }
    // Only a name without a suffix is extended when saving: "list" may become "list.m3u", while
    // "list.txt" stays.
    if (save && QFileInfo(chosen).suffix().isEmpty()) {
        const std::u16string_view extension =
            commands::ExtensionToAdd(types, static_cast<int>(typeIndex), utf16(defaultExt));
        if (!extension.empty()) {
            chosen += u'.' + qstr(extension);
        }
    }
    fileName = chosen;
    return true;
}

}  // namespace ui
