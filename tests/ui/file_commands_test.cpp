/*
 * Drives the open, save, drop and convert commands through the real form and compares the panes,
 * the message boxes and the bytes on disk. A test usually writes a file, queues a Choice with the
 * ModalWatcher, clicks the button and then looks at the outcome. The queue has to be filled before
 * the click, because the dialog is answered while the click is being handled; a click with nothing
 * queued stands for a cancelled dialog. Each test gets its own form and folder from the fixture,
 * so text, capacity and remembered paths start afresh.
 */
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <memory>

#include "FileCommandsFixture.h"
#include "ModalWatcher.h"
#include "WindowActivation.h"
#include "WindowTestMain.h"
#include "support/FileSizeLimit.h"
#include "ui/qt/MainF.h"
#include "ui/qt/TApplication.h"
#include "ui/qt/TButton.h"
#include "ui/qt/TMemo.h"
#include "ui/qt/TRadioGroup.h"

using namespace ui;

// These tests run with a UTF-8 locale, so files are written in UTF-8 with its
// mark; other code pages are covered where bytes become text.
namespace {

// U+FEFF in UTF-8. Being a QByteArray, it also turns kBom + "text" into a byte array that can be
// written or compared.
const QByteArray kBom = "\xEF\xBB\xBF";

}  // namespace

// QObject has to stay the first base, as moc requires.
class FileCommandsTest : public QObject, public FileCommandsFixture {
    Q_OBJECT

  private:
    // Plays a file drag as the two events a window would get, sent to the viewport because a
    // scroll area takes its drops there. Both events point to the same data, which must live until
    // the drop is handled. A failed QVERIFY leaves only this helper, so the calling test still
    // runs on to its own checks.
    void DropOnSourcePane(const QString& path) {
        auto* area = static_cast<QAbstractScrollArea*>(form->Memo1->editor());
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(area->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(area->viewport(), &drop);
        QCoreApplication::processEvents();
    }

  private slots:
    // Qt Test runs init and cleanup around each data row too, so a row never sees the form or
    // files of the row before.
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    void openDecodesAndNormalisesBreaks_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-8 with mark, lone LF") << kBom + "#EXTM3U\n#EXTINF:-1,央视\nhttp://a\n"
                                                  << "#EXTM3U\r\n#EXTINF:-1,央视\r\nhttp://a\r\n";
        // The length is given because the text has zero bytes inside: two for the mark and six for
        // three code units. The literal is split so that "a" is not read as a third hex digit of
        // \xFE. The lone CR comes out as CR LF.
        QTest::newRow("UTF-16 LE") << QByteArray(
                                          "\xFF\xFE"
                                          "a\0\r\0b\0",
                                          8)
                                   << "a\r\nb";
        // A big-endian UTF-16 mark with nothing after it is an empty text, not an error.
        QTest::newRow("only a mark") << QByteArray("\xFE\xFF") << "";
        QTest::newRow("empty") << QByteArray() << "";
        // Five bytes, of which the pane gets those before the zero; "c" is dropped.
        QTest::newRow("NUL ends the text") << QByteArray("a\nb\0c", 5) << "a\r\nb";
    }
    void openDecodesAndNormalisesBreaks() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        WriteAll(Path("list.m3u"), bytes);
        // Some rows expect an empty pane, which would prove nothing had the pane been empty
        // before.
        form->Memo1->setText(QStringLiteral("old"));
        ModalWatcher watcher;
        // The answer keeps a pointer to this Choice, so the Choice must outlive the dialog.
        Choice choice{Path("list.m3u")};
        Open(watcher, choice);
        QCOMPARE(watcher.fileDialogsSeen, 1);
        QVERIFY(watcher.boxes.empty());
        QCOMPARE(form->Memo1->text(), text);
    }

    void openFailuresKeepTheSourcePane_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << "missing.m3u" << QByteArray()
                                      << "Cannot open file \"%1\". No such file or directory.";
        QTest::newRow("missing folder") << "no/such/list.m3u" << QByteArray()
                                        << "Cannot open file \"%1\". No such file or directory.";
        // 0xC3 starts a two-byte sequence, and "(" cannot be its second byte.
        QTest::newRow("invalid UTF-8 after the mark")
            << "bad.m3u" << kBom + "ok\xC3("
            << "No mapping for the Unicode character exists in the target multi-byte code page.";
        // The one byte after the mark is only half a UTF-16 unit.
        QTest::newRow("UTF-16 mark and one byte")
            << "odd.m3u" << QByteArray("\xFF\xFEx")
            << "No mapping for the Unicode character exists in the target multi-byte code page.";
        // Ten digits, a break widened to CR LF and the x make 13 units, one more than the capacity
        // of 12 set below. The message names its fixed figure whatever capacity the test sets.
        QTest::newRow("over capacity")
            << "big.m3u" << QByteArray("0123456789\nx")
            << "Text exceeds memo capacity: a pane holds 268435456 UTF-16 units, about 2.9 "
               "million channels; playlist-convert converts lists of any size.";
    }
    void openFailuresKeepTheSourcePane() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        // Empty bytes mean that the row wants no file on disk.
        if (!bytes.isEmpty()) {
            WriteAll(Path(name), bytes);
        }
        form->Memo1->setCapacity(12);
        form->Memo1->setText(QStringLiteral("kept"));
        ModalWatcher watcher;
        Choice choice{Path(name)};
        Open(watcher, choice);
        QCOMPARE(watcher.boxes.size(), std::size_t{1});
        // Rows without %1 pass through arg() unchanged; Qt only logs a warning for them.
        QCOMPARE(watcher.boxes.front().text, message.arg(Path(name)));
        QCOMPARE(watcher.boxes.front().icon, QMessageBox::Critical);
        QCOMPARE(form->Memo1->text(), QStringLiteral("kept"));
    }

    void openAtCapacityAndCancelChangesNothing() {
        // Twelve code units once the break is CR LF.
        WriteAll(Path("full.txt"), "0123456789\n");
        form->Memo1->setCapacity(12);
        ModalWatcher watcher;
        Choice choice{Path("full.txt")};
        Open(watcher, choice);
        QCOMPARE(form->Memo1->text(), QStringLiteral("0123456789\r\n"));

        // No answer is queued this time, so the watcher cancels the dialog.
        QTest::mouseClick(form->OpenFileBtn, Qt::LeftButton);
        QCOMPARE(watcher.fileDialogsSeen, 2);
        QCOMPARE(form->Memo1->text(), QStringLiteral("0123456789\r\n"));
        QVERIFY(watcher.boxes.empty());
    }

    void droppedFileOpensAsTheOpenCommandDoes() {
        WriteAll(Path("dropped.m3u"), kBom + "#EXTM3U\n");
        ModalWatcher watcher;
        DropOnSourcePane(Path("dropped.m3u"));
        // Polled, so the test does not depend on the file being read before the drop event
        // returns.
        QTRY_COMPARE(form->Memo1->text(), QStringLiteral("#EXTM3U\r\n"));

        // A folder is not a list.
        DropOnSourcePane(dir->path());
        // The drag of a folder is accepted like that of a file; the refusal comes as an error box
        // when it is opened.
        QTRY_COMPARE(watcher.boxes.size(), std::size_t{1});
        QCOMPARE(watcher.boxes.front().text,
                 QStringLiteral("Cannot open file \"%1\". Is a directory.").arg(dir->path()));
        QCOMPARE(form->Memo1->text(), QStringLiteral("#EXTM3U\r\n"));
    }

    void saveWritesTheResultPaneAndRemembersTypeAndPath() {
        form->Memo2->setText(QStringLiteral("DAUMPLAYLIST\r\n1*title*央视\r\n"));
        ModalWatcher watcher;
        // The name has no extension, so the chosen type supplies it and the file becomes list.m3u.
        Choice first{Path("list"), QStringLiteral("*.m3u")};
        Save(watcher, first);
        // Each type named once, as its pattern.
        QCOMPARE(first.offeredTypes, (QStringList{"*.txt", "*.tv", "*.m3u", "*.dpl"}));
        QCOMPARE(first.offeredType, QStringLiteral("*.txt"));
        QCOMPARE(ReadAll(Path("list.m3u")), kBom + "DAUMPLAYLIST\r\n1*title*央视\r\n");

        // Hand edits are saved; the old file is replaced without a question.
        form->Memo2->setText(QStringLiteral("edited"));
        // No type is given here, so what the dialog offers is what the form remembered from the
        // first save.
        Choice second{Path("list.m3u")};
        Save(watcher, second);
        QCOMPARE(second.offeredType, QStringLiteral("*.m3u"));
        QCOMPARE(second.offeredFiles, QStringList{Path("list.m3u")});
        QCOMPARE(ReadAll(Path("list.m3u")), kBom + "edited");

        form->Memo2->clear();
        Choice empty{Path("empty.dpl")};
        Save(watcher, empty);
        // An empty pane gives a file of no bytes, without even the mark.
        QCOMPARE(ReadAll(Path("empty.dpl")), QByteArray());
        QVERIFY(watcher.boxes.empty());
    }

    void saveCancelledWritesNothing() {
        form->Memo2->setText(QStringLiteral("x"));
        ModalWatcher watcher;
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(watcher.fileDialogsSeen, 1);
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList());
    }

    void saveIntoAMissingFolderFails() {
        form->Memo2->setText(QStringLiteral("x"));
        ModalWatcher watcher;
        Choice choice{Path("no/such/list.txt")};
        Save(watcher, choice);
        QCOMPARE(watcher.boxes.size(), std::size_t{1});
        QCOMPARE(watcher.boxes.front().text,
                 QStringLiteral("Cannot create file \"%1\". No such file or directory.")
                     .arg(Path("no/such/list.txt")));
    }

    // The platform tests show the old file stays whole; here, that the user hears of it.
    void failedWriteIsReported() {
        WriteAll(Path("keep.m3u"), "#EXTM3U\r\n");
        // With the three-byte mark this is 5003 bytes, more than the 4096 allowed below.
        form->Memo2->setText(QString(5000, u'x'));
        ModalWatcher watcher;
        Choice choice{Path("keep.m3u")};
        {
            // The inner block ends the limit's life before the checks run.
            const FileSizeLimit limit(4096);
            Save(watcher, choice);
        }
        QCOMPARE(watcher.boxes.size(), std::size_t{1});
        QCOMPARE(watcher.boxes.front().text, QStringLiteral("Stream write error."));
    }

    // A pane holds exactly what was put into it, a leading U+FEFF included.
    void saveKeepsALeadingByteOrderMarkCharacter() {
        form->Memo2->setText(QChar(0xFEFF) + QStringLiteral("a\r\n"));
        ModalWatcher watcher;
        Choice choice{Path("mark.txt")};
        Save(watcher, choice);
        // The save adds the first mark; the second is the pane's own U+FEFF turned into bytes.
        QCOMPARE(ReadAll(Path("mark.txt")), kBom + kBom + "a\r\n");
    }

    // Each open and conversion gives a pane a new text; typing in it goes on
    // as before: Enter breaks with CR LF, any character goes in, and typing
    // can be undone.
    void panesTakeTypingAfterOpenAndConvert() {
        WriteAll(Path("in.m3u"), kBom + "#EXTM3U\n#EXTINF:-1,A\nhttp://a\n");
        ModalWatcher watcher;
        Choice open{Path("in.m3u")};
        Open(watcher, open);
        // Converting fills the result pane, so the loop below finds a newly set text in both.
        form->RadioGroup1->item(0)->click();
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QVERIFY(watcher.boxes.empty());
        for (TMemo* pane : {form->Memo1, form->Memo2}) {
            const QString before = pane->text();
            QTest::keyClick(pane->editor(), Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(pane->editor(), Qt::Key_Return);
            // No Qt key stands for this character, so the event carries it as text alone.
            QKeyEvent chinese(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                              QStringLiteral("中"));
            QApplication::sendEvent(pane->editor(), &chinese);
            QTest::keyClicks(pane->editor(), QStringLiteral("x"));
            QCOMPARE(pane->text(), before + QStringLiteral("\r\n中x"));
            // Typing can be undone, back to the new text and no further.
            for (int i = 0; i < 5; ++i) {
                // Three things were typed and five undos are sent. The spare ones would bring back
                // an earlier text if the undo history reached past the open or the conversion.
                QTest::keyClick(pane->editor(), Qt::Key_Z, Qt::ControlModifier);
            }
            QCOMPARE(pane->text(), before);
        }
    }

    // Opening the text the pane already holds leaves it as it is, caret included.
    void openingWhatThePaneHoldsKeepsTheCaret() {
        WriteAll(Path("in.m3u"), kBom + "#EXTM3U\n");
        ModalWatcher watcher;
        Choice open{Path("in.m3u")};
        Open(watcher, open);
        QTest::keyClick(form->Memo1->editor(), Qt::Key_End, Qt::ControlModifier);
        // The same text again leaves the caret at the end, so the z lands after the last break.
        Open(watcher, open);
        QTest::keyClicks(form->Memo1->editor(), QStringLiteral("z"));
        QCOMPARE(form->Memo1->text(), QStringLiteral("#EXTM3U\r\nz"));
        WriteAll(Path("in.m3u"), kBom + "#EXTM3U\nb");
        // The file now differs from the pane, so the text is replaced and the caret goes to the
        // start; the next z comes first.
        Open(watcher, open);
        QTest::keyClicks(form->Memo1->editor(), QStringLiteral("z"));
        QCOMPARE(form->Memo1->text(), QStringLiteral("z#EXTM3U\r\nb"));
    }

    // Opening the list the pane already holds, from the dialog or by a drop,
    // leaves a pane that paints, takes a click and typing and scrolls as a
    // fresh pane with the same text does.
    void reopenedListPaintsAsAFreshPane_data() {
        // The header and two lines per channel make 3 lines for 1 channel and 4001 for 2000, which
        // a pane cannot show at once.
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("3 lines, dialog") << 1 << false;
        QTest::newRow("3 lines, drop") << 1 << true;
        QTest::newRow("longer than the pane, dialog") << 2000 << false;
        QTest::newRow("longer than the pane, drop") << 2000 << true;
    }
    void reopenedListPaintsAsAFreshPane() {
        QFETCH(int, channels);
        QFETCH(bool, dropped);
        QByteArray list = "#EXTM3U\n";
        for (int i = 1; i <= channels; ++i) {
            list += "#EXTINF:-1,频道 " + QByteArray::number(i) + "\nhttp://a/" +
                    QByteArray::number(i) + "\n";
        }
        WriteAll(Path("list.m3u"), kBom + list);
        ModalWatcher watcher;
        Choice open{Path("list.m3u")};
        // The second round is the one under test: it opens what the first has already put in the
        // pane.
        for (int time = 0; time < 2; ++time) {
            if (dropped) {
                DropOnSourcePane(Path("list.m3u"));
            } else {
                Open(watcher, open);
            }
        }
        QVERIFY(watcher.boxes.empty());
        // Each LF gains a CR, two per channel and one for the header: 3 more units for 1 channel,
        // 4001 for 2000. The mark is not part of the pane's text.
        QTRY_COMPARE(form->Memo1->text().size(), QString::fromUtf8(list).size() + channels * 2 + 1);

        form->activateWindow();
        QWAIT_ACTIVE_OR_SKIP(form.get());
        const auto viewportOf = [](TMemo& pane) {
            return static_cast<QAbstractScrollArea*>(pane.editor())->viewport();
        };
        const auto scroll = [&](TMemo& pane) {
            QWidget* viewport = viewportOf(pane);
            const QPointF at(20, 20);
            // An angle delta of -120 is one notch of a common wheel, turned down.
            QWheelEvent wheel(at, viewport->mapToGlobal(at), {}, {0, -120}, Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        };
        // A click in the top left corner puts the caret before the first character, which the
        // check on the leading x relies on.
        QTest::mouseClick(viewportOf(*form->Memo1), Qt::LeftButton, {}, QPoint(2, 2));
        QTest::keyClicks(form->Memo1->editor(), QStringLiteral("x"));
        scroll(*form->Memo1);
        QVERIFY(form->Memo1->text().startsWith(QStringLiteral("x#EXTM3U\r\n")));
        // No caret blinks in either pane.
        form->Button1->setFocus();

        // The fresh pane copies what affects the picture, namely font, size and text with the
        // typed x, and is then scrolled by the same one notch. After that the two images must
        // match in every pixel.
        TMemo fresh;
        fresh.setFont(form->Memo1->font());
        fresh.setParent(form.get());
        fresh.setGeometry(form->Memo1->geometry());
        fresh.setText(form->Memo1->text());
        fresh.show();
        scroll(fresh);
        QCOMPARE(viewportOf(*form->Memo1)->grab().toImage(), viewportOf(fresh)->grab().toImage());
    }

    void openConvertSaveRoundTrip() {
        WriteAll(Path("in.m3u"), kBom +
                                     "#EXTM3U x-tvg-url=\"g\"\n#EXTINF:-1,CCTV-1 综合\nhttp://a/1\n"
                                     "#EXTINF:-1,Sport, Live\nrtmp://b/2\n");
        ModalWatcher watcher;
        Choice open{Path("in.m3u")};
        Open(watcher, open);
        // Item 2 is the DPL format. The header's attribute has no place in it, and the title
        // "Sport, Live" keeps its own comma because only the first one separates.
        form->RadioGroup1->item(2)->click();
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        Choice save{Path("out.dpl")};
        Save(watcher, save);
        QVERIFY(watcher.boxes.empty());
        QCOMPARE(ReadAll(Path("out.dpl")),
                 kBom +
                     "DAUMPLAYLIST\r\n1*file*http://a/1\r\n1*title*CCTV-1 综合\r\n1*played*0\r\n"
                     "2*file*rtmp://b/2\r\n2*title*Sport, Live\r\n2*played*0\r\n");
    }
};

// The application object is made before the test runs, as widgets cannot exist without one.
int main(int argc, char** argv) {
    return runWindowTest<FileCommandsTest>(argc, argv);
}

#include "file_commands_test.moc"
