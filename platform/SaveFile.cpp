#include "platform/SaveFile.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

#include "platform/Errors.h"

namespace platform {

void SaveFileBytes(const QString& path, std::string_view bytes) {
    // QSaveFile words this case its own way; the system text matches what
    // reading a directory reports.
    if (QFileInfo(path).isDir()) {
        throw EFCreateError(path.toStdString(), SystemErrorText(EISDIR));
    }

    QSaveFile file(path);
    // Writing in place would lose the old file on a failed save.
    file.setDirectWriteFallback(false);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        const int openErrno = errno;
        const std::string text = openErrno != 0 ? SystemErrorText(openErrno)
                                                : TrimErrorText(file.errorString().toStdString());
        throw EFCreateError(path.toStdString(), text);
    }
    if (!bytes.empty()) {
        const auto size = static_cast<qint64>(bytes.size());
        if (file.write(bytes.data(), size) != size) {
            file.cancelWriting();
            throw EWriteError();
        }
    }
    if (!file.commit()) {
        throw EWriteError();
    }
}

}  // namespace platform
