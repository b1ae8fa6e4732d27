#include "ui/qt/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>

namespace ui {
namespace {

struct FileType {
    QString name;
    QString pattern;
};

QList<FileType> parseFilter(const QString& filter) {
    QList<FileType> types;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        types.append({parts[i], parts[i + 1]});
    }
    return types;
}

// "*.m3u" gives "m3u"; patterns without one plain extension give nothing.
QString extensionOf(const QString& pattern) {
    if (!pattern.startsWith(QStringLiteral("*.")) || pattern.contains(u';')) {
        return {};
    }
    const QString extension = pattern.mid(2);
    return extension.contains(u'*') || extension.contains(u'?') ? QString() : extension;
}

}  // namespace

TFileDialog::TFileDialog(QWidget* owner) : QObject(owner), owner_(owner) {}

bool TFileDialog::executeAs(bool save) {
    QFileDialog dialog(owner_);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A missing file may be named; opening it then reports the failure.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);

    const QList<FileType> types = parseFilter(filter);
    QStringList nameFilters;
    for (const FileType& type : types) {
        nameFilters.append(type.name + QStringLiteral(" (") + type.pattern + u')');
    }
    if (!nameFilters.isEmpty()) {
        dialog.setNameFilters(nameFilters);
        dialog.selectNameFilter(nameFilters.value(filterIndex - 1, nameFilters.first()));
    }
    if (!fileName.isEmpty()) {
        dialog.selectFile(fileName);
    }

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }

    QString chosen = dialog.selectedFiles().first();
    const qsizetype typeIndex = nameFilters.indexOf(dialog.selectedNameFilter());
    if (typeIndex >= 0) {
        filterIndex = static_cast<int>(typeIndex) + 1;
    }
    if (save && QFileInfo(chosen).suffix().isEmpty()) {
        QString extension = typeIndex >= 0 ? extensionOf(types[typeIndex].pattern) : QString();
        if (extension.isEmpty()) {
            extension = extensionOf(defaultExt);
        }
        if (!extension.isEmpty()) {
            chosen += u'.' + extension;
        }
    }
    fileName = chosen;
    return true;
}

}  // namespace ui
