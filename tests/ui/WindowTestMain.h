#pragma once

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

#include "ui/qt/TApplication.h"

// Runs a window test under the application object. The file dialogs keep
// their history in Qt's settings: Qt's test locations, under a home of the
// test's own, keep it out of the user's home whatever XDG_CONFIG_HOME says.
template <typename Test, typename... Args>
int runWindowTest(int argc, char** argv, Args&&... args) {
    const QTemporaryDir home;
    if (!home.isValid() || !qputenv("HOME", home.path().toLocal8Bit())) {
        return 1;
    }
    // Qt's runtime folder too, which it would otherwise make in the shared
    // temporary folder and leave there.
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    if (!QDir().mkdir(runtime) ||
        !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
        !qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit())) {
        return 1;
    }
    QStandardPaths::setTestModeEnabled(true);
    ui::TApplication app(argc, argv);
    Test test(std::forward<Args>(args)...);
    return QTest::qExec(&test, argc, argv);
}
