/*
 * Names the application after its executable and turns exceptions into a modal error box.
 */
#include "ui/TApplication.h"

#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>

#include <csignal>
#include <exception>

namespace ui {

// Cuts at the first dot, not the last, and lowercases all but the first character:
// "/opt/PlayList.v2.bin" gives "Playlist".
QString titleFromExecutableName(const QString& path) {
    QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) {
        name.truncate(dot);
    }
    return name.left(1) + name.mid(1).toLower();
}

// Compares code units, so an ending above U+002E, such as a letter or digit, gains a full stop:
// "Disk full" becomes "Disk full.", while "Stop!" stays.
QString errorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > u'.') {
        return message + u'.';
    }
    return message;
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // A save past the file size limit then fails its write and says so,
    // keeping the old file, instead of the signal ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    setApplicationVersion(QStringLiteral(PLC_VERSION));
    setWindowIcon(QIcon(":/icons/playlist-converter.png"));
    title_ = titleFromExecutableName(applicationFilePath());
}

TApplication* Application() {
    return static_cast<TApplication*>(QCoreApplication::instance());
}

void TApplication::handleException() {
    try {
        // Rethrows the exception being handled to sort it by type; called outside a catch block,
        // this would terminate the program.
        throw;
    } catch (const std::exception& e) {
        showException(QString::fromUtf8(e.what()));
    } catch (...) {
        showException(QStringLiteral("Unknown exception"));
    }
}

void TApplication::showException(const QString& message) {
    QMessageBox box(QMessageBox::Critical, title_, errorBoxText(message), QMessageBox::Ok,
                    activeWindow());
    box.exec();
}

}  // namespace ui
