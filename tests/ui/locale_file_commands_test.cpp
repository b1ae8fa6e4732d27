#include <QApplication>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "FileCommandsFixture.h"
#include "ModalWatcher.h"
#include "WindowTestMain.h"
#include "support/ScopedLocale.h"
#include "ui/qt/MainF.h"
#include "ui/qt/TApplication.h"
#include "ui/qt/TButton.h"
#include "ui/qt/TMemo.h"
#include "ui/qt/TRadioGroup.h"

using namespace ui;

// Open and save through the window in a locale whose character set is not
// UTF-8: files without a mark are read and written in GB18030, and the
// system's error texts come in it too.
class LocaleFileCommandsTest : public QObject, public FileCommandsFixture {
    Q_OBJECT

  private slots:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    // Each Chinese character here takes two bytes in GB18030, such as D6 D0 for the first. The
    // pane is checked between the two commands, so a wrong decoding can't be hidden by an equally
    // wrong encoding on the way out.
    void openConvertSaveInTheLocalesCharacterSet() {
        // "#EXTM3U", "#EXTINF:-1,中央一台", "http://a/1" in GB18030, LF breaks.
        WriteAll(Path("in.m3u"),
                 "#EXTM3U\n#EXTINF:-1,\xD6\xD0\xD1\xEB\xD2\xBB\xCC\xA8\nhttp://a/1\n");
        ModalWatcher watcher;
        Choice open{Path("in.m3u")};
        Open(watcher, open);
        QCOMPARE(form->Memo1->text(),
                 QStringLiteral("#EXTM3U\r\n#EXTINF:-1,中央一台\r\nhttp://a/1\r\n"));

        form->RadioGroup1->item(0)->click();
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        Choice save{Path("out.txt")};
        Save(watcher, save);
        QVERIFY(watcher.boxes.empty());
        // No mark comes before the text, unlike the files saved in a UTF-8 locale.
        QCOMPARE(ReadAll(Path("out.txt")),
                 QByteArray("\xD6\xD0\xD1\xEB\xD2\xBB\xCC\xA8,http://a/1\r\n"));
    }

    // Qt 6 lists no file whose name is not UTF-8, but a name typed into the
    // open dialog finds one named in GB18030, and a name typed into the save
    // dialog is written in GB18030.
    void fileNamesAreInTheLocalesCharacterSet() {
        const std::string folder = QFile::encodeName(dir->path()).toStdString() + "/";
        // 频道.m3u and 新闻.txt in GB18030.
        const std::string channels = folder + "\xC6\xB5\xB5\xC0.m3u";
        const std::string news = folder + "\xD0\xC2\xCE\xC5.txt";
        std::ofstream(channels, std::ios::binary) << "#EXTM3U\n#EXTINF:-1,A\nhttp://a/1\n";
        ModalWatcher watcher;
        Choice open{Path(QStringLiteral("频道.m3u"))};
        Open(watcher, open);
        QVERIFY(watcher.boxes.empty());
        QCOMPARE(form->Memo1->text(), QStringLiteral("#EXTM3U\r\n#EXTINF:-1,A\r\nhttp://a/1\r\n"));

        form->RadioGroup1->item(0)->click();
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        Choice save{Path(QStringLiteral("新闻.txt"))};
        Save(watcher, save);
        QVERIFY(watcher.boxes.empty());
        QVERIFY(std::filesystem::exists(news));
        QVERIFY(!std::filesystem::exists(folder + "新闻.txt"));
    }

    // The bytes E4 B8 AD are one character in UTF-8. Were the locale's character set used in spite
    // of the mark, they would be read as other text.
    void aMarkStillWins() {
        WriteAll(Path("marked.m3u"), "\xEF\xBB\xBF#EXTM3U \xE4\xB8\xAD\n");
        ModalWatcher watcher;
        Choice open{Path("marked.m3u")};
        Open(watcher, open);
        QCOMPARE(form->Memo1->text(), QStringLiteral("#EXTM3U 中\r\n"));
    }

    void systemErrorTextsReadRight() {
        ModalWatcher watcher;
        Choice open{Path("missing.m3u")};
        Open(watcher, open);
        QCOMPARE(watcher.boxes.size(), std::size_t{1});
        // Only the reason after the path comes from the system in the locale's language; the words
        // around the path stay English.
        QCOMPARE(watcher.boxes.front().text,
                 QStringLiteral("Cannot open file \"%1\". 没有那个文件或目录.")
                     .arg(Path("missing.m3u")));
    }
};

int main(int argc, char** argv) {
    // Declared before runWindowTest is called, so the locale is in force for the whole run and
    // outlives the window and its tests.
    const ScopedLocale locale("zh_CN", "GB18030");
    if (!locale.SkipReason().empty()) {
        std::fprintf(stderr, "skipped: %s\n", locale.SkipReason().c_str());
        // ctest's SKIP_RETURN_CODE.
        return 77;
    }
    return runWindowTest<LocaleFileCommandsTest>(argc, argv);
}

#include "locale_file_commands_test.moc"
