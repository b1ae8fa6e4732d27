/*
 * Runs the built program as a child process and checks what a caller sees of it: exit status, exit
 * code and the text on its output streams. Each test goes through one helper that sets the
 * environment and starts the process, then waits for the end before reading results. A data table
 * feeds the test of first lines, while the layout of the version text and a failed write have
 * tests of their own.
 */
#include <QCoreApplication>
#include <QProcess>
#include <QTest>

namespace {

// The window's program with no display to reach: Qt's xcb platform would
// abort it, so only answers given before the application object pass.
void startWithoutDisplay(QProcess& process, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Replaces an inherited value too: with a platform such as offscreen, the program could start
    // without a display and the tests would prove nothing.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(PROGRAM), arguments);
}

}  // namespace

class WindowProgramTest : public QObject {
    Q_OBJECT

  private slots:
    void answersWithoutADisplay_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("help") << QStringList{"--help"}
                              << "Usage: Playlist-converter [--help | --version] [FILE]";
        QTest::newRow("version") << QStringList{"--version"} << "Playlist-converter " PLC_VERSION;
        // The file name is passed over and --version comes before --help, so the version line is
        // expected.
        QTest::newRow("first one counts, others ignored")
            << QStringList{"list.m3u", "--version", "--help"} << "Playlist-converter " PLC_VERSION;
    }
    void answersWithoutADisplay() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, firstLine);
        QProcess process;
        startWithoutDisplay(process, arguments);
        // Also false when the program could not be started or runs past the default 30 seconds.
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(process.readAllStandardError(), QByteArray());
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        QCOMPARE(out.section(u'\n', 0, 0), firstLine);
        QVERIFY(out.endsWith(u'\n'));
    }

    // The GNU form: program and version, copyright, licence, warranty.
    void versionNamesCopyrightAndLicence() {
        QProcess process;
        startWithoutDisplay(process, {"--version"});
        QVERIFY(process.waitForFinished());
        const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
        // Five lines, each ended by a newline, split into six parts, the last one empty.
        QCOMPARE(lines.size(), 6);
        QVERIFY(lines[1].startsWith(QStringLiteral("Copyright (C) 2026 ")));
        QVERIFY(lines[2].startsWith(QStringLiteral("License GPLv3+: ")));
        QVERIFY(lines[4].startsWith(QStringLiteral("There is NO WARRANTY")));
    }

    void helpThatCannotBeWrittenFails() {
        QProcess process;
        // Every write to this Linux device fails as if the disk were full. The redirection must be
        // set before the start to take effect.
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        startWithoutDisplay(process, {"--help"});
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
    }
};

QTEST_GUILESS_MAIN(WindowProgramTest)

#include "window_program_test.moc"
