/*
 * Tests what the application object does for every window: the wording of error boxes, the title
 * taken from the program's name, and how failures are survived. The first two are tables that
 * compare plain functions with expected strings. The others act on the running process, one by
 * lowering its file size limit and one by throwing from a button's handler, and then check that
 * the failure was reported and the process is still there.
 */
#include <sys/resource.h>

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>
#include <string>

#include "ModalWatcher.h"
#include "WindowActivation.h"
#include "WindowTestMain.h"
#include "platform/Errors.h"
#include "platform/ReplaceFile.h"
#include "ui/qt/TApplication.h"

using namespace ui;

class ApplicationTest : public QObject {
    Q_OBJECT

  private slots:
    // A period is added when the last character sorts after it: "5" and "/" get one, while ")",
    // "," and "." itself do not. An empty message stays empty.
    void errorBoxText_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("closing parenthesis") << "List index out of bounds (0)"
                                             << "List index out of bounds (0)";
        QTest::newRow("letter") << "Stream write error"
                                << "Stream write error.";
        QTest::newRow("digit") << "code 5"
                               << "code 5.";
        QTest::newRow("period") << "Done."
                                << "Done.";
        QTest::newRow("slash sorts after period") << "a/"
                                                  << "a/.";
        QTest::newRow("comma sorts before") << "a,"
                                            << "a,";
        QTest::newRow("Chinese") << "不需要转换"
                                 << "不需要转换.";
        QTest::newRow("empty") << ""
                               << "";
    }
    void errorBoxText() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ui::errorBoxText(message), shown);
    }

    // The title is the file name up to its first dot, with the first character kept and the rest
    // in lower case: PlayList.Conv.exe gives Playlist, and .hidden gives nothing.
    void title_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("dotted") << "/opt/PlayList.Conv.exe"
                                << "Playlist";
        QTest::newRow("plain") << "/usr/bin/Playlist-converter"
                               << "Playlist-converter";
        QTest::newRow("upper") << "LISTTOOL"
                               << "Listtool";
        QTest::newRow("first kept lower") << "tool.bin"
                                          << "tool";
        QTest::newRow("leading dot") << "/x/.hidden"
                                     << "";
        QTest::newRow("non-ASCII") << "/x/ÄBC.exe"
                                   << "Äbc";
    }
    void title() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(titleFromExecutableName(path), title);
    }

    void titleComesFromTheRunningProgram() {
        // This is the name of the test's own executable, so the two must change together.
        QCOMPARE(Application()->title(), QStringLiteral("application_test"));
    }

    // The size limit makes a save fail, not end the program.
    void savePastTheFileSizeLimitFails() {
        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("list.dpl")).toStdString();
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit limit = old;
        // Only the soft limit is lowered; the hard one stays, so the old value can be put back
        // without privileges.
        limit.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        QString error;
        try {
            // One mebibyte against a limit of 4096 bytes. Passing the limit raises SIGXFSZ, which
            // by default ends the process, so the catch is reached only if the signal does not.
            platform::SaveFileBytes(path, std::string(1 << 20, 'x'));
        } catch (const platform::FileError& e) {
            error = QString::fromUtf8(e.what());
        }
        ::setrlimit(RLIMIT_FSIZE, &old);
        // Checked after the old limit is back, because a failed QCOMPARE returns from the function
        // at once.
        QCOMPARE(error, QStringLiteral("Stream write error"));
        QVERIFY(!QFileInfo::exists(QString::fromStdString(path)));
    }

    // A failing command ends in one error box owned by the active window, and
    // the program goes on.
    void guardedHandlerReportsAnEscapingException() {
        QWidget window;
        auto* button = new QPushButton(&window);
        window.show();
        window.activateWindow();
        QWAIT_ACTIVE_OR_SKIP(&window);

        struct Form {
            int runs = 0;
            void Click(QObject*) {
                // Counted before the throw, so that runs shows the handler was entered even though
                // it never finishes.
                ++runs;
                throw std::runtime_error("Stream write error");
            }
        } form;
        connect(button, &QPushButton::clicked, &window,
                Application()->guard(&form, &Form::Click, button));

        // The watcher must exist before the clicks, since the modal box they bring up needs
        // someone to answer it.
        ModalWatcher watcher;
        QTest::mouseClick(button, Qt::LeftButton);
        // The second click shows that the button still works after the first exception.
        QTest::mouseClick(button, Qt::LeftButton);

        QCOMPARE(form.runs, 2);
        QCOMPARE(watcher.boxes.size(), std::size_t{2});
        const ModalWatcher::Box& box = watcher.boxes.front();
        QCOMPARE(box.text, QStringLiteral("Stream write error."));
        QCOMPARE(box.title, Application()->title());
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
        QCOMPARE(box.owner, &window);
    }
};

int main(int argc, char** argv) {
    return runWindowTest<ApplicationTest>(argc, argv);
}

#include "application_test.moc"
