#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "FileCommandsFixture.h"
#include "ModalWatcher.h"
#include "ui/MainF.h"
#include "ui/TApplication.h"
#include "ui/TMemo.h"

using namespace ui;

namespace {

const QByteArray kBom = "\xEF\xBB\xBF";

// The writing end of a FIFO, held open by the test: a read of the FIFO blocks
// until it is closed.
class FifoWriter {
  public:
    explicit FifoWriter(const QString& path) {
        const QByteArray name = QFile::encodeName(path);
        if (::mkfifo(name.constData(), 0600) == 0) {
            fd_ = ::open(name.constData(), O_RDWR | O_CLOEXEC);
        }
    }
    FifoWriter(const FifoWriter&) = delete;
    FifoWriter& operator=(const FifoWriter&) = delete;
    ~FifoWriter() { close(); }

    bool isOpen() const { return fd_ >= 0; }
    bool write(const QByteArray& bytes) {
        return ::write(fd_, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
    }
    void close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

  private:
    int fd_ = -1;
};

}  // namespace

class LongCommandsTest : public QObject, public FileCommandsFixture {
    Q_OBJECT

  private slots:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    // The open blocks while the FIFO's writer stays open, so the busy
    // indicator comes up; what happens then decides how the open ends.
    void longOpenEndsAsTheIndicatorIsAnswered_data() {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QByteArray>("rest");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("cancelled") << QByteArray("#EXTM3U\n") << "cancel" << QByteArray() << "kept"
                                   << "";
        QTest::newRow("finished") << QByteArray("#EXTM3U\n") << "finish"
                                  << QByteArray("#EXTINF:-1,a\n") << "#EXTM3U\r\n#EXTINF:-1,a\r\n"
                                  << "";
        QTest::newRow("failed") << kBom + "ok\xC3"
                                << "finish" << QByteArray() << "kept"
                                << "No mapping for the Unicode character exists in the target "
                                   "multi-byte code page.";
    }
    void longOpenEndsAsTheIndicatorIsAnswered() {
        QFETCH(QByteArray, first);
        QFETCH(QString, answer);
        QFETCH(QByteArray, rest);
        QFETCH(QString, text);
        QFETCH(QString, message);
        FifoWriter writer(Path("live.m3u"));
        QVERIFY(writer.isOpen());
        QVERIFY(writer.write(first));
        form->Memo1->setText(QStringLiteral("kept"));

        ModalWatcher watcher;
        QString label;
        bool ownedByTheForm = false;
        watcher.answerProgress = [&](QProgressDialog& progress) {
            if (!label.isEmpty()) {
                return;
            }
            label = progress.labelText();
            ownedByTheForm = progress.parentWidget() == form.get() &&
                             progress.windowModality() == Qt::WindowModal;
            if (answer == "cancel") {
                auto* button = progress.findChild<QPushButton*>();
                QVERIFY(button != nullptr);
                QCOMPARE(button->text(), QStringLiteral("取消"));
                QTest::mouseClick(button, Qt::LeftButton);
            } else {
                QVERIFY(writer.write(rest));
                writer.close();
            }
        };
        // Should the indicator never come, the open still ends and the checks fail.
        QTimer giveUp;
        giveUp.setSingleShot(true);
        connect(&giveUp, &QTimer::timeout, [&writer] { writer.close(); });
        giveUp.start(60000);

        Choice choice{Path("live.m3u")};
        Open(watcher, choice);
        QCOMPARE(label, QStringLiteral("正在打开…"));
        QVERIFY(ownedByTheForm);
        QCOMPARE(watcher.progressDialogsShown, 1);
        QCOMPARE(form->Memo1->text(), text);
        QCOMPARE(watcher.boxes.size(), std::size_t{message.isEmpty() ? 0u : 1u});
        if (!message.isEmpty()) {
            QCOMPARE(watcher.boxes.front().text, message);
            QCOMPARE(watcher.boxes.front().icon, QMessageBox::Critical);
        }
        QVERIFY(!form->findChild<QProgressDialog*>());
    }

    void quickCommandsShowNoIndicator() {
        WriteAll(Path("list.m3u"), kBom + "#EXTM3U\n#EXTINF:-1,央视\nhttp://a\n");
        WriteAll(Path("out.txt"), "old");
        ModalWatcher watcher;
        Choice open{Path("list.m3u")};
        Open(watcher, open);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        Choice save{Path("out.txt")};
        Save(watcher, save);

        QCOMPARE(watcher.progressDialogsShown, 0);
        QVERIFY(watcher.boxes.empty());
        QCOMPARE(form->Memo2->text(), QStringLiteral("央视,http://a\r\n"));
        QCOMPARE(ReadAll(Path("out.txt")), kBom + "央视,http://a\r\n");
    }
};

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    LongCommandsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "long_commands_test.moc"
