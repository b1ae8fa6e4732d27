#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include "FileCommandsFixture.h"
#include "HeldSave.h"
#include "LargeAllocations.h"
#include "ModalWatcher.h"
#include "WindowTestMain.h"
#include "platform/Cancel.h"
#include "ui/qt/LongTask.h"
#include "ui/qt/MainF.h"
#include "ui/qt/TApplication.h"
#include "ui/qt/TMemo.h"
#include "ui/qt/TRadioGroup.h"

using namespace ui;

namespace {

const QByteArray kBom = "\xEF\xBB\xBF";

// The writing end of a FIFO, held open by the test: a read of the FIFO blocks
// until it is closed.
class FifoWriter {
  public:
    // Opened for reading and writing, because on Linux that does not wait for another process or
    // thread to open the other end. If the FIFO can't be made or opened, fd_ stays -1, which
    // isOpen reports.
    explicit FifoWriter(const QString& path) {
        const QByteArray name = QFile::encodeName(path);
        if (::mkfifo(name.constData(), 0600) == 0) {
            fd_ = ::open(name.constData(), O_RDWR | O_CLOEXEC);
        }
    }
    // Each object owns its descriptor; a copy would close the same number a second time, perhaps
    // after it had been given to another file.
    FifoWriter(const FifoWriter&) = delete;
    FifoWriter& operator=(const FifoWriter&) = delete;
    ~FifoWriter() { close(); }

    bool isOpen() const { return fd_ >= 0; }
    // A partial write counts as a failure. An empty array succeeds, as 0 bytes written equals its
    // size.
    bool write(const QByteArray& bytes) {
        return ::write(fd_, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
    }
    // Closing lets a blocked reader see the end of the data, as no writing end is left. It may be
    // called more than once: the tests close early, and the destructor and the give-up timer may
    // follow.
    void close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

  private:
    int fd_ = -1;
};

// An M3U list whose conversion needs a block larger than
// LargeAllocations::kLarge for its result.
QByteArray LargeList(const QByteArray& name = "频道 ") {
    // The breaks are CR LF from the start, so the panes hold the list unchanged and tests can
    // compare it byte for byte. With the default name it comes to about 1.8 MB.
    QByteArray list = "#EXTM3U\r\n";
    for (int i = 1; i <= 30000; ++i) {
        const QByteArray n = QByteArray::number(i);
        list += "#EXTINF:-1," + name + n + "\r\nhttp://live.example.net/" + n + ".m3u8\r\n";
    }
    return list;
}

QWidget* ViewportOf(ui::TMemo* pane) {
    return static_cast<QAbstractScrollArea*>(pane->editor())->viewport();
}

// Whether the pane takes a drag and drop of `data` anywhere along the way.
bool TakesDrop(ui::TMemo* pane, const QMimeData& data) {
    QWidget* viewport = ViewportOf(pane);
    const QPointF at(5, 5);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &drop);
    return enter.isAccepted() || move.isAccepted() || drop.isAccepted();
}

// Clicks the busy indicator's 取消 once, the first time it shows, with what
// else is to happen just before and just after.
std::function<void(QProgressDialog&)> CancelOnce(bool& done, const std::function<void()>& before,
                                                 const std::function<void()>& after) {
    return [&done, before, after](QProgressDialog& progress) {
        if (done) {
            return;
        }
        // Set before anything else, because the click below may let the indicator call in again,
        // and that call must do nothing.
        done = true;
        before();
        auto* button = progress.findChild<QPushButton*>();
        // A failure here leaves only this function, and `after` is then not called.
        QVERIFY(button != nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        after();
    };
}

// Answers the busy indicator the first time it shows while `ready()` holds:
// clicks its Cancel, presses Esc or closes it, as `answer` says. On the next
// tick, the work still waiting, notes what the box then shows, and calls
// `go()` to let the work go on.
class AnswerBusy {
  public:
    AnswerBusy(const QWidget* owner, QString answer, std::function<bool()> ready,
               std::function<void()> go)
        : owner_(owner), answer_(std::move(answer)), ready_(std::move(ready)), go_(std::move(go)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] { look(); });
        poll_.start(10);
    }

    bool answered = false;
    // After the answer, with the work waiting:
    bool shown = false;
    bool cancelOffered = true;

  private:
    void look() {
        auto* progress = owner_->findChild<QProgressDialog*>();
        auto* button = progress != nullptr ? progress->findChild<QPushButton*>() : nullptr;
        if (!answered) {
            // Answered once Cancel is offered, as a user sees it; Esc is the
            // box's shortcut, which a box takes once it is the active window.
            if (button == nullptr || !progress->isVisible() || !button->isVisible() ||
                !button->isEnabled() || !ready_() ||
                (answer_ == "Esc" && !progress->isActiveWindow())) {
                return;
            }
            answered = true;
            if (answer_ == "click") {
                QTest::mouseClick(button, Qt::LeftButton);
            } else if (answer_ == "Esc") {
                QTest::keyClick(progress, Qt::Key_Escape);
            } else {
                progress->close();
            }
            return;
        }
        cancelOffered = button != nullptr && button->isVisible() && button->isEnabled();
        // Esc and the close button reach the box through posted events, which a
        // loaded machine (sanitizers, tests side by side) may deliver seconds
        // later; the wait ends as soon as they have.
        if (cancelOffered && ++pollsAfterAnswer_ < kPollsForTheAnswer) {
            return;
        }
        poll_.stop();
        shown = progress != nullptr && progress->isVisible();
        go_();
    }

    static constexpr int kPollsForTheAnswer = 1500;
    int pollsAfterAnswer_ = 0;

    const QWidget* owner_;
    QString answer_;
    std::function<bool()> ready_;
    std::function<void()> go_;
    QTimer poll_;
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
        // Nothing reads yet, so the first bytes wait in the pipe's buffer; they are few enough to
        // fit without blocking this thread.
        QVERIFY(writer.write(first));
        form->Memo1->setText(QStringLiteral("kept"));

        ModalWatcher watcher;
        QString label;
        bool ownedByTheForm = false;
        watcher.answerProgress = [&](QProgressDialog& progress) {
            // The label doubles as the sign that the indicator has been answered, so later calls
            // change nothing.
            if (!label.isEmpty()) {
                return;
            }
            label = progress.labelText();
            // Only noted here and checked after the open. A failing check at this point would
            // return before the answer is given and leave the open blocked.
            ownedByTheForm = progress.parentWidget() == form.get() &&
                             progress.windowModality() == Qt::WindowModal;
            if (answer == "cancel") {
                auto* button = progress.findChild<QPushButton*>();
                QVERIFY(button != nullptr);
                QCOMPARE(button->text(), QStringLiteral("取消"));
                QTest::mouseClick(button, Qt::LeftButton);
            } else {
                // For the failing row `rest` is empty and the write does nothing; closing alone
                // ends the read.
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
        // A cancel is the user's own doing and brings up no box; a failure brings exactly one.
        QCOMPARE(watcher.boxes.size(), std::size_t{message.isEmpty() ? 0u : 1u});
        if (!message.isEmpty()) {
            QCOMPARE(watcher.boxes.front().text, message);
            QCOMPARE(watcher.boxes.front().icon, QMessageBox::Critical);
        }
        // The indicator is gone from the form once the command ends, however it ended.
        QVERIFY(!form->findChild<QProgressDialog*>());
    }

    // The worker reads the source pane and fills the result pane's next
    // text meanwhile; neither pane takes anything from the user until it is
    // done, and the result is that of the text the command started with.
    void panesTakeNoEditWhileAConvertRuns_data() {
        QTest::addColumn<QString>("pane");
        QTest::addColumn<QString>("edit");
        QTest::newRow("text dropped on the source pane") << "source"
                                                         << "drop text";
        QTest::newRow("text dropped on the result pane") << "result"
                                                         << "drop text";
        QTest::newRow("file dropped on the source pane") << "source"
                                                         << "drop file";
        QTest::newRow("typed into the source pane") << "source"
                                                    << "type";
        QTest::newRow("pasted into the source pane") << "source"
                                                     << "paste";
        QTest::newRow("input method into the source pane") << "source"
                                                           << "input method";
    }
    void panesTakeNoEditWhileAConvertRuns() {
        QFETCH(QString, pane);
        QFETCH(QString, edit);
        TMemo* edited = pane == "source" ? form->Memo1 : form->Memo2;
        const QByteArray source = LargeList();
        WriteAll(Path("other.m3u"), "#EXTM3U\n");
        form->Memo1->setUtf8(source);
        form->RadioGroup1->item(2)->click();
        ModalWatcher watcher;
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        const QByteArray result = form->Memo2->utf8().toByteArray();
        QVERIFY(result.startsWith("DAUMPLAYLIST\r\n1*file*http://live.example.net/1.m3u8\r\n"));
        form->Memo2->setText(QStringLiteral("old"));

        LargeAllocations blocks;
        blocks.hold();
        bool whileRunning = false;
        bool taken = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (!blocks.holding()) {
                return;
            }
            poll.stop();
            whileRunning = commands::LongTaskRunning();
            QMimeData data;
            if (edit == "drop text") {
                data.setText(QStringLiteral("dropped"));
                taken = TakesDrop(edited, data);
            } else if (edit == "drop file") {
                data.setUrls({QUrl::fromLocalFile(Path("other.m3u"))});
                taken = TakesDrop(edited, data);
            } else if (edit == "type") {
                QTest::keyClicks(edited->editor(), QStringLiteral("x"));
            } else if (edit == "paste") {
                QApplication::clipboard()->setText(QStringLiteral("pasted"));
                QTest::keyClick(edited->editor(), Qt::Key_V, Qt::ControlModifier);
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(QStringLiteral("中"));
                QApplication::sendEvent(edited->editor(), &commit);
            }
            blocks.release();
        });
        poll.start(1);
        QTest::mouseClick(form->Button1, Qt::LeftButton);

        QVERIFY(whileRunning);
        QVERIFY(!taken);
        QVERIFY(watcher.boxes.empty());
        QVERIFY(form->Memo1->utf8() == source);
        QVERIFY(form->Memo2->utf8() == result);
        // The panes take edits again once the command is over.
        QTest::keyClicks(form->Memo2->editor(), QStringLiteral("z"));
        QVERIFY(form->Memo2->utf8() == "z" + result);
    }

    // A convert cancelled at the busy indicator leaves both panes as they
    // were, down to what they paint, and editable.
    void cancelledConvertLeavesThePanesAsTheyWere() {
        const QByteArray source = LargeList();
        form->Memo1->setUtf8(source);
        form->Memo2->setText(QStringLiteral("old\r\nresult\r\nlines"));
        form->RadioGroup1->item(2)->click();
        // Taken before the command, to be compared after it: equal text alone would not show a
        // pane that has scrolled or paints otherwise.
        const QImage before = ViewportOf(form->Memo2)->grab().toImage();

        LargeAllocations blocks;
        blocks.hold();
        ModalWatcher watcher;
        bool cancelled = false;
        // The worker is held until the cancel has been clicked. Released any earlier, it could
        // finish first and there would be nothing left to cancel.
        watcher.answerProgress = CancelOnce(
            cancelled, [] {}, [&blocks] { blocks.release(); });
        QTest::mouseClick(form->Button1, Qt::LeftButton);

        QVERIFY(cancelled);
        QCOMPARE(watcher.progressDialogsShown, 1);
        QVERIFY(watcher.boxes.empty());
        QVERIFY(form->Memo1->utf8() == source);
        QCOMPARE(form->Memo2->text(), QStringLiteral("old\r\nresult\r\nlines"));
        QCOMPARE(ViewportOf(form->Memo2)->grab().toImage(), before);
        QTest::keyClicks(form->Memo2->editor(), QStringLiteral("z"));
        QCOMPARE(form->Memo2->text(), QStringLiteral("zold\r\nresult\r\nlines"));
    }

    // The save waits while the FIFO's reader takes nothing, and the pane it
    // reads takes no drop meanwhile; cancelled, it leaves the FIFO as it was
    // and nothing beside it, and the panes as they were.
    void cancelledSaveLeavesTheFileAndPanesAsTheyWere() {
        // Both ends are open here, but the test never reads, so the pipe fills up and the save's
        // writing stops.
        FifoWriter reader(Path("out.m3u"));
        QVERIFY(reader.isOpen());
        // Each line is 19 bytes in UTF-8, so 20,000 of them make 380,000 bytes, far more than the
        // 65,536 a Linux pipe holds by default.
        const QString text = QStringLiteral("#EXTINF:-1,频道\r\n").repeated(20000);
        form->Memo2->setText(text);

        ModalWatcher watcher;
        bool cancelled = false;
        // Starts as true so that the test fails if the callback never runs.
        bool taken = true;
        const auto drop = [&] {
            QMimeData data;
            data.setText(QStringLiteral("dropped"));
            taken = TakesDrop(form->Memo2, data);
        };
        // The drop comes before the cancel, while the save is still reading the pane. Nothing
        // needs releasing afterwards, as the cancel alone has to end the blocked write.
        watcher.answerProgress = CancelOnce(cancelled, drop, [] {});
        Choice save{Path("out.m3u")};
        Save(watcher, save);

        QVERIFY(cancelled);
        QVERIFY(!taken);
        QCOMPARE(watcher.progressDialogsShown, 1);
        QVERIFY(watcher.boxes.empty());
        // System is what makes the listing include a FIFO, and Hidden would show a temporary file
        // whose name starts with a period.
        QCOMPARE(
            QDir(dir->path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("out.m3u")});
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(Path("out.m3u")).constData(), &info), 0);
        // Had the save put a finished file in its place, the name would now belong to a regular
        // file.
        QVERIFY(S_ISFIFO(info.st_mode));
        QCOMPARE(form->Memo2->text(), text);
        QTest::keyClicks(form->Memo2->editor(), QStringLiteral("z"));
        QCOMPARE(form->Memo2->text(), QStringLiteral("z") + text);
    }

    // Up to the rename that puts the new content in its place, the file
    // saved to is as it was, and a cancel leaves it so with nothing beside
    // it; from there on the cancel is refused and the save ends as done.
    // Either way the box stays, Cancel no longer offered, until the work has
    // ended, and no message comes.
    void cancelOfASaveEndsAsTheFileDoes_data() {
        QTest::addColumn<bool>("pastTheChange");
        QTest::addColumn<bool>("oldFile");
        QTest::addColumn<QString>("answer");
        QTest::newRow("cancelled over an old file") << false << true << "click";
        QTest::newRow("cancelled before a new file") << false << false << "click";
        QTest::newRow("refused over an old file") << true << true << "click";
        QTest::newRow("refused for a new file") << true << false << "click";
        QTest::newRow("refused to Esc") << true << true << "Esc";
        QTest::newRow("refused to the close button") << true << true << "close";
    }
    void cancelOfASaveEndsAsTheFileDoes() {
        QFETCH(bool, pastTheChange);
        QFETCH(bool, oldFile);
        QFETCH(QString, answer);
        const QString text = QStringLiteral("#EXTINF:-1,频道\r\nhttp://a/1\r\n").repeated(2000);
        form->Memo2->setText(text);
        const QByteArray old = "#EXTM3U\r\n#EXTINF:-1,old\r\nhttp://old\r\n";
        if (oldFile) {
            WriteAll(Path("out.m3u"), old);
        }

        HeldSave held(pastTheChange ? HeldSave::At::kRename : HeldSave::At::kSync);
        AnswerBusy busy(
            form.get(), answer, [&held] { return held.holding(); }, [&held] { held.release(); });
        ModalWatcher watcher;
        Choice save{Path("out.m3u")};
        Save(watcher, save);

        QVERIFY(busy.answered);
        QVERIFY(watcher.boxes.empty());
        QVERIFY(!form->findChild<QProgressDialog*>());
        const QStringList left =
            QDir(dir->path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        if (pastTheChange) {
            QCOMPARE(ReadAll(Path("out.m3u")), kBom + text.toUtf8());
        } else if (oldFile) {
            QCOMPARE(ReadAll(Path("out.m3u")), old);
        }
        QCOMPARE(left,
                 pastTheChange || oldFile ? QStringList{QStringLiteral("out.m3u")} : QStringList{});
        QCOMPARE(form->Memo2->text(), text);
        QVERIFY(busy.shown);
        QVERIFY(!busy.cancelOffered);
    }

    // The command ends as its work did, whatever was clicked: cancelled only
    // when the work stopped at the cancel.
    void longTaskEndsAsItsWorkDoes_data() {
        QTest::addColumn<QString>("work");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("stops at the cancel") << "stop"
                                             << "cancelled";
        QTest::newRow("past its point of no return") << "commit"
                                                     << "done";
        QTest::newRow("past its last check") << "finish"
                                             << "done";
        QTest::newRow("fails after the cancel") << "fail"
                                                << "failed";
    }
    void longTaskEndsAsItsWorkDoes() {
        QFETCH(QString, work);
        QFETCH(QString, outcome);
        std::atomic<bool> waiting{false};
        std::atomic<bool> go{false};
        AnswerBusy busy(
            form.get(), QStringLiteral("click"), [&waiting] { return waiting.load(); },
            [&go] { go = true; });
        QString ended;
        try {
            const bool finished =
                runLongTask(form.get(), u"正在保存…", [&](const platform::CancelToken& cancel) {
                    if (work == "commit" && !cancel.PassPointOfNoReturn()) {
                        return;
                    }
                    waiting = true;
                    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                    while (!go && std::chrono::steady_clock::now() < giveUp) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                    if (work == "stop") {
                        cancel.ThrowIfCancelled();
                    } else if (work == "fail") {
                        throw std::runtime_error("disk full");
                    }
                });
            ended = finished ? "done" : "cancelled";
        } catch (const std::runtime_error&) {
            ended = "failed";
        }
        QVERIFY(busy.answered);
        QCOMPARE(ended, outcome);
        QVERIFY(busy.shown);
    }

    // The window's thread asks for no large block while a command runs, so
    // nothing holds up the busy indicator: the editor's documents for a new
    // text are made by the worker.
    void commandsLeaveLargeBlocksToTheWorker_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("atCapacity");
        QTest::newRow("open") << "open" << false;
        QTest::newRow("convert") << "convert" << false;
        QTest::newRow("save") << "save" << false;
        // One unit a byte, so the source's document is filled to its room.
        QTest::newRow("convert of a list at the source pane's capacity") << "convert" << true;
    }
    void commandsLeaveLargeBlocksToTheWorker() {
        QFETCH(QString, command);
        QFETCH(bool, atCapacity);
        const QByteArray list = atCapacity ? LargeList("Channel ") : LargeList();
        if (atCapacity) {
            // The plain ASCII name makes every byte one UTF-16 unit, and the breaks are CR LF
            // already, so the byte count is exactly the capacity the text needs.
            form->Memo1->setCapacity(list.size());
        }
        WriteAll(Path("list.m3u"), kBom + list);
        form->RadioGroup1->item(2)->click();
        ModalWatcher watcher;
        Choice open{Path("list.m3u")};
        Choice save{Path("out.dpl")};
        const auto run = [&](const QString& step) {
            if (step == "open") {
                Open(watcher, open);
            } else if (step == "convert") {
                QTest::mouseClick(form->Button1, Qt::LeftButton);
            } else {
                Save(watcher, save);
            }
        };
        // Brings the window to the state the command starts from: nothing for an open, an open for
        // a convert, both for a save.
        for (const QString step : {"open", "convert"}) {
            if (step == command) {
                break;
            }
            run(step);
        }
        // Made only now, so that blocks asked for by the preparing steps are not counted.
        LargeAllocations blocks;
        run(command);

        QVERIFY(watcher.boxes.empty());
        QVERIFY2(blocks.onWindowThread() == 0,
                 qPrintable(QStringLiteral("%1 block(s), the largest of %2 bytes")
                                .arg(blocks.onWindowThread())
                                .arg(blocks.largestOnWindowThread())));
        // Shows that the counting works at all: opening and converting this list have to ask for
        // large blocks somewhere. A save is not held to that.
        if (command != "save") {
            QVERIFY(blocks.offWindowThread() > 0);
        }
        QVERIFY(form->Memo1->utf8() == list);
    }

    // The counterpart of the slow cases: with a list this short, all three commands finish without
    // the indicator ever being shown. No format is picked, so the convert uses the default, a
    // title and an address on one line.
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
    return runWindowTest<LongCommandsTest>(argc, argv);
}

#include "long_commands_test.moc"
