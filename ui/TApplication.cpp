#include "ui/TApplication.h"

#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>

#include <exception>

namespace ui {

QString TitleFromExecutableName(const QString& path) {
    QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) {
        name.truncate(dot);
    }
    return name.left(1) + name.mid(1).toLower();
}

QString ErrorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > u'.') {
        return message + u'.';
    }
    return message;
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationVersion(QStringLiteral(PLC_VERSION));
    setWindowIcon(QIcon(":/icons/playlist-converter.png"));
    title_ = TitleFromExecutableName(applicationFilePath());
}

TApplication* Application() {
    return static_cast<TApplication*>(QCoreApplication::instance());
}

void TApplication::HandleException() {
    try {
        throw;
    } catch (const std::exception& e) {
        ShowException(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowException(QStringLiteral("Unknown exception"));
    }
}

void TApplication::ShowException(const QString& message) {
    QMessageBox box(QMessageBox::Critical, title_, ErrorBoxText(message), QMessageBox::Ok,
                    activeWindow());
    box.exec();
}

}  // namespace ui
