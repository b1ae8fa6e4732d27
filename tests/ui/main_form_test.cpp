/*
 * Drives a real TForm1 through simulated clicks, drags and key presses, then checks its panes,
 * message boxes, geometry, focus and accessibility data. A conversion test goes through Convert,
 * which fills Memo1, picks a format and clicks the button. Its outcome is read from Memo2 and from
 * the boxes recorded by a ModalWatcher, which is created before the click so that it is in place
 * when a box opens. init and cleanup give every test row a window of its own, so no text, choice
 * or pane width carries over between rows. The accessibility switch belongs to the whole process
 * instead, so the tests that turn it on also turn it off.
 */
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>

#include <memory>

#include "ModalWatcher.h"
#include "WindowActivation.h"
#include "WindowCases.h"
#include "WindowTestMain.h"
#include "ui/commands/Accessibility.h"
#include "ui/qt/MainF.h"
#include "ui/qt/TApplication.h"
#include "ui/qt/TButton.h"
#include "ui/qt/TMemo.h"
#include "ui/qt/TRadioGroup.h"
#include "ui/qt/TSplitter.h"

using namespace ui;

namespace {

// The same single channel is spelled in all three formats here, so each constant serves both as a
// source and as the expected result of converting the other two.
const QString kM3u = QStringLiteral("#EXTM3U\r\n#EXTINF:-1,CCTV-1 综合\r\nhttp://a/1\r\n");
// The leading 1 on each line is the number of the channel in the list; a second channel would
// carry 2.
const QString kDpl =
    QStringLiteral("DAUMPLAYLIST\r\n1*file*http://a/1\r\n1*title*CCTV-1 综合\r\n1*played*0\r\n");
const QString kTxt = QStringLiteral("CCTV-1 综合,http://a/1\r\n");
// Expected when the source is already in the chosen format, as with an M3U list and target 1 or a
// DPL list and target 2.
const QString kNotice = QStringLiteral("不需要转换！");
// After an exact convert that wrote no channel, of a list the extended reading
// reads one channel from.
const QString kOneChannelHint = QStringLiteral(
    "精确读取没有转换出频道；扩展读取可以读出 1 个频道：在源列表的右键菜单中勾选"
    "“扩展读取（M3U 属性、TXT 源）”后再转换。");

// The length is passed along because a string_view need not end in a null character.
QString utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Qt Test runs the private slots as tests and pairs each with the slot of the same name ending in
// _data. A _data slot runs before init, while form is still null, so its rows may hold names,
// numbers and text but no pointer to a control.
class MainFormTest : public QObject {
    Q_OBJECT

  private:
    // Set by init and emptied by cleanup, so it is valid only inside a test body.
    std::unique_ptr<TForm1> form;

    // target is the index of the radio item: 0 for TXT, 1 for M3U, 2 for DPL. Callers compare
    // Memo2 and the recorded boxes right after this returns, so they count on the click having run
    // the conversion and any box to its end.
    void Convert(const QString& source, int target) {
        form->Memo1->setText(source);
        form->RadioGroup1->item(target)->click();
        QTest::mouseClick(form->Button1, Qt::LeftButton);
    }

    // Both positions are in the splitter's own coordinates, so the pane edge moves by toX - fromX:
    // from 2 to 202 is 200 pixels to the right. A negative toX lies left of the splitter.
    void Drag(int fromX, int toX, bool cancel = false) {
        TSplitter* splitter = form->Splitter1;
        const int y = splitter->height() / 2;
        QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(fromX, y));
        QTest::mouseMove(splitter, QPoint(toX, y));
        // Esc has to come between the move and the release, while the drag is still under way.
        if (cancel) {
            QTest::keyClick(splitter, Qt::Key_Escape);
        }
        // Sent after a cancel too: it ends the simulated button press, and it shows that a release
        // following Esc no longer resizes anything.
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(toX, y));
    }

  private slots:
    // Runs before every test function and again before every data row. A failed check here keeps
    // the test body from running on a window that never appeared.
    void init() {
        form = std::make_unique<TForm1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    // Runs after a failed row as well, so a broken test can't leave its window open for the next.
    void cleanup() { form.reset(); }

    // Each row gives the source, the target index, the text expected in Memo2 and the text of the
    // one box expected; an empty box text means that no box may appear.
    void convert_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("box");
        QTest::newRow("M3U to TXT") << kM3u << 0 << kTxt << QString();
        QTest::newRow("M3U to DPL") << kM3u << 2 << kDpl << QString();
        QTest::newRow("DPL to M3U") << kDpl << 1 << kM3u << QString();
        QTest::newRow("DPL to TXT") << kDpl << 0 << kTxt << QString();
        // The exact reading takes no channel from a TXT list, so the result stays empty and the
        // box points to the extended reading, which would find one.
        QTest::newRow("TXT to anything") << kTxt << 2 << QString() << kOneChannelHint;
        // replace works in place, so it is given a copy of the constant. The result is expected
        // with CR LF breaks although the source has only LF.
        QTest::newRow("lone LF breaks")
            << QString(kM3u).replace("\r\n", "\n") << 2 << kDpl << QString();
        // The same bytes as the Windows window gives.
        for (const WindowCase& shared : kWindowCases) {
            // The shared cases hold UTF-8 bytes, while the columns are QString, and a row's types
            // must match those of its columns.
            QTest::newRow(shared.name)
                << utf8(shared.source) << shared.target << utf8(shared.result) << utf8(shared.box);
        }
    }
    void convert() {
        QFETCH(QString, source);
        QFETCH(int, target);
        QFETCH(QString, result);
        QFETCH(QString, box);
        ModalWatcher watcher;
        // Records the result pane as it stands while a box is open, so the test can tell what the
        // user sees behind the box and not just what is left afterwards.
        watcher.observe = [this] { return form->Memo2->text(); };
        Convert(source, target);
        QCOMPARE(form->Memo2->text(), result);
        QCOMPARE(watcher.boxes.size(), box.isEmpty() ? std::size_t{0} : std::size_t{1});
        // A failed QCOMPARE returns from the test, so front() is reached only when there is
        // exactly one box.
        if (!box.isEmpty()) {
            QCOMPARE(watcher.boxes.front().text, box);
            QCOMPARE(watcher.boxes.front().icon, QMessageBox::NoIcon);
            QCOMPARE(watcher.boxes.front().observed, result);
        }
        // Converting must leave the source as it was, lone LF breaks included.
        QCOMPARE(form->Memo1->text(), source);
    }

    // The three rows differ in how the box is dismissed, since each way has to close it and leave
    // the same state behind.
    void noticeShowsOverAnEmptyResultPane_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("dismissal");
        QTest::newRow("M3U, Enter") << kM3u << 1 << "enter";
        QTest::newRow("DPL, Esc") << kDpl << 2 << "escape";
        QTest::newRow("DPL, close button") << kDpl << 2 << "close";
    }
    void noticeShowsOverAnEmptyResultPane() {
        QFETCH(QString, source);
        QFETCH(int, target);
        QFETCH(QString, dismissal);
        // Without old text in the pane, the checks for an empty result would pass even if nothing
        // had been cleared.
        form->Memo2->setText(QStringLiteral("old result"));
        ModalWatcher watcher;
        watcher.observe = [this] { return form->Memo2->text(); };
        // dismissal is captured by value, so the callback keeps its own copy of the row's text.
        watcher.answerBox = [dismissal](QMessageBox& box) {
            if (dismissal == "escape") {
                QTest::keyClick(&box, Qt::Key_Escape);
            } else if (dismissal == "close") {
                box.close();
            } else {
                QTest::keyClick(&box, Qt::Key_Return);
            }
        };
        Convert(source, target);

        QCOMPARE(watcher.boxes.size(), std::size_t{1});
        const ModalWatcher::Box& box = watcher.boxes.front();
        QCOMPARE(box.text, kNotice);
        QCOMPARE(box.title, Application()->title());
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
        // Room for the caption beside at least a window manager's icon and
        // its three buttons, each as wide as the title bar is high.
        QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
        titleFont.setBold(true);
        QStyleOptionTitleBar bar;
        // The icon and three buttons make four squares: with a title bar 24 pixels high, the frame
        // must be at least 96 pixels wider than the bold caption.
        const int square = form->style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar);
        QVERIFY2(
            box.frame.width() >= QFontMetrics(titleFont).horizontalAdvance(box.title) + 4 * square,
            qPrintable(QString::number(box.frame.width())));
        QVERIFY(box.modal);
        QCOMPARE(box.owner, form.get());
        // The pane was already empty while the box was showing, so clearing comes before the
        // notice and does not wait for its dismissal.
        QCOMPARE(box.observed, QString());
        QCOMPARE(form->Memo2->text(), QString());
        // Two pixels of slack allow for QRect::center() rounding to whole pixels for both the
        // frame and the work area.
        const QPoint offCentre = box.frame.center() - form->screen()->availableGeometry().center();
        QVERIFY2(offCentre.manhattanLength() <= 2, qPrintable(QString::number(offCentre.x())));
    }

    // A leading U+FEFF is a character of the line, so the list is no M3U list
    // to the exact reading (the extended one reads it), and the pane gives it
    // back as it took it.
    void leadingByteOrderMarkCharacterIsKept() {
        const QString source = QChar(0xFEFF) + kM3u;
        ModalWatcher watcher;
        Convert(source, 2);
        QCOMPARE(form->Memo1->text(), source);
        QCOMPARE(form->Memo2->text(), QString());
        QCOMPARE(watcher.boxes.size(), std::size_t{1});
        QCOMPARE(watcher.boxes.front().text, kOneChannelHint);
        // mid(1) drops just the U+FEFF. The same list then converts, which pins the earlier
        // refusal on that one character.
        Convert(source.mid(1), 2);
        QCOMPARE(form->Memo2->text(), kDpl);
    }

    // Off in a new window, and offered in the source pane's menu only.
    void extendedReadingIsAnOptInOfTheSourcePanesMenu() {
        QAction* extended = form->extendedReadingAction();
        QVERIFY(extended->isCheckable());
        QVERIFY(!extended->isChecked());
        // The caller owns the menu that createContextMenu returns, hence the unique_ptr. The
        // action in it is the form's own, the same one that extendedReadingAction returns.
        const std::unique_ptr<QMenu> sourceMenu(form->Memo1->createContextMenu());
        QVERIFY(sourceMenu->actions().contains(extended));
        QCOMPARE(extended->text(), QStringLiteral("扩展读取（M3U 属性、TXT 源）"));
        const std::unique_ptr<QMenu> resultMenu(form->Memo2->createContextMenu());
        QVERIFY(!resultMenu->actions().contains(extended));
    }

    // Converts one list by both readings in the same window, so the order matters: the exact
    // reading has to run before the action is triggered.
    void extendedReadingReadsRealWorldListsAndSaysWhatItLeftOut() {
        const QString source = QStringLiteral(
            "#EXTM3U x-tvg-url=\"g\"\r\n"
            "#EXTINF:-1 tvg-id=\"1\" group-title=\"央视, 高清\",CCTV-1 综合\r\n"
            "#EXTVLCOPT:http-user-agent=x\r\n"
            "http://a/1\r\n"
            "#EXTINF:-1,No address\r\n");
        // The exact reading, as ever: no entry in the exact form, and the
        // last entry line has no line after it.
        ModalWatcher watcher;
        Convert(source, 2);
        QCOMPARE(form->Memo2->text(), QStringLiteral("DAUMPLAYLIST\r\n"));
        QCOMPARE(watcher.boxes.size(), std::size_t{1});
        // The list has five lines, at indexes 0 to 4. The last is an entry line, so the reading
        // asks for an address at index 5.
        QCOMPARE(watcher.boxes.front().text, QStringLiteral("List index out of bounds (5)"));
        // Emptied so that the next count covers the second conversion alone.
        watcher.boxes.clear();

        // trigger() toggles a checkable action. It is off at this point, so one call turns the
        // extended reading on.
        form->extendedReadingAction()->trigger();
        watcher.observe = [this] { return form->Memo2->text(); };
        Convert(source, 2);
        const QString dpl = QStringLiteral(
            "DAUMPLAYLIST\r\n1*file*http://a/1\r\n1*title*CCTV-1 综合\r\n1*played*0\r\n");
        QCOMPARE(form->Memo2->text(), dpl);
        QCOMPARE(watcher.boxes.size(), std::size_t{1});
        // The summary opens over the finished result, unlike the notice, which opens over an empty
        // pane.
        QCOMPARE(watcher.boxes.front().observed, dpl);
        QCOMPARE(watcher.boxes.front().icon, QMessageBox::NoIcon);
        QCOMPARE(watcher.boxes.front().text,
                 QStringLiteral("扩展读取：转换了 1 个频道，跳过了 1 个频道（第 5 行）。\n"
                                "没有地址的条目：1\n"
                                "未保留的分组（DPL 不支持）：1（第 2 行起）\n"
                                "未保留的节目单 ID（tvg-id）：1（第 2 行起）\n"
                                "未保留的请求头行（#EXTVLCOPT）：1（第 3 行起）\n"
                                "未保留的列表头属性（#EXTM3U）：1（第 1 行起）"));

        // TXT lists become a source, groups and all; nothing left out or
        // dropped, nothing to say.
        Convert(QStringLiteral("央视,#genre#\r\nCCTV-1,http://a/1\r\n"), 1);
        QCOMPARE(
            form->Memo2->text(),
            QStringLiteral("#EXTM3U\r\n#EXTINF:-1 group-title=\"央视\",CCTV-1\r\nhttp://a/1\r\n"));
        // The boxes were not cleared after the previous conversion, so a count still at one means
        // that this conversion raised none.
        QCOMPARE(watcher.boxes.size(), std::size_t{1});
    }

    // Only entries that yield no channel count as skipped. Backup addresses and dropped attributes
    // get lines of their own further down in the box.
    void extendedReadingBoxCountsChannelsApartFromWhatLostNothing_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("box");
        // One entry line followed by two addresses gives two channels, the second being the backup
        // written as an entry of its own.
        const QString backup =
            QStringLiteral("#EXTM3U\r\n#EXTINF:-1,A\r\nhttp://a\r\nhttp://b\r\n");
        QTest::newRow("a channel without an address and a backup address")
            << backup + QStringLiteral("#EXTINF:-1,B\r\n") << 0
            << QStringLiteral(
                   "扩展读取：转换了 2 个频道，跳过了 1 个频道（第 5 行）。\n"
                   "没有地址的条目：1\n备用地址（已写为单独的条目）：1");
        QTest::newRow("a backup address alone loses no channel")
            << backup << 0
            << QStringLiteral("扩展读取：转换了 2 个频道。\n备用地址（已写为单独的条目）：1");
        QTest::newRow("the first five lines left out")
            << QStringLiteral("A,http://a\r\n") + QStringLiteral("x\r\n").repeated(6) << 2
            << QStringLiteral(
                   "扩展读取：转换了 1 个频道，跳过了 6 个频道（第 2、3、4、5、6 行等）。\n"
                   "无法识别的行：6");
        QTest::newRow("every kind the target cannot hold")
            << QStringLiteral(
                   "#EXTM3U\r\n"
                   "#EXTINF:-1 tvg-logo=\"l\" catchup=\"append\" group-title=\"G\",A\r\n"
                   "#EXTVLCOPT:http-referrer=r\r\n#EXTVLCOPT:http-origin=o\r\n"
                   "http://a\r\n")
            << 2
            << QStringLiteral(
                   "扩展读取：转换了 1 个频道。\n"
                   "未保留的分组（DPL 不支持）：1（第 2 行起）\n"
                   "未保留的台标（tvg-logo）：1（第 2 行起）\n"
                   "未保留的回看设置（catchup）：1（第 2 行起）\n"
                   "未保留的请求头行（#EXTVLCOPT）：2（第 3 行起）");
        // TXT can hold groups, so nothing is lost and no box appears, whereas the DPL row above
        // reports its group.
        QTest::newRow("groups into TXT: nothing to say")
            << QStringLiteral("#EXTM3U\r\n#EXTINF:-1 group-title=\"G\",A\r\nhttp://a\r\n") << 0
            << QString();
    }
    void extendedReadingBoxCountsChannelsApartFromWhatLostNothing() {
        QFETCH(QString, source);
        QFETCH(int, target);
        QFETCH(QString, box);
        // The window is new for each row and the action starts unchecked, so a single trigger
        // turns it on every time.
        form->extendedReadingAction()->trigger();
        ModalWatcher watcher;
        Convert(source, target);
        QCOMPARE(watcher.boxes.size(), box.isEmpty() ? std::size_t{0} : std::size_t{1});
        if (!box.isEmpty()) {
            QCOMPARE(watcher.boxes.front().text, box);
            QCOMPARE(watcher.boxes.front().icon, QMessageBox::NoIcon);
        }
    }

    void startsWithTheFocusOnTheConvertButton() {
        // Keyboard focus is reported only while a window of the application is active, so
        // activation has to come before any check of focusWidget().
        QWAIT_ACTIVE_OR_SKIP(form.get());
        QCOMPARE(QApplication::focusWidget(), form->Button1);
    }

    // The button is given by name because the form does not exist yet when the rows are built; the
    // key is stored as an int and cast back in the test.
    void enterPressesTheFocusedButton_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::newRow("convert, Enter") << "convert" << int(Qt::Key_Return);
        QTest::newRow("convert, keypad Enter") << "convert" << int(Qt::Key_Enter);
        QTest::newRow("open, Enter") << "open" << int(Qt::Key_Return);
        QTest::newRow("save, Enter") << "save" << int(Qt::Key_Return);
    }
    void enterPressesTheFocusedButton() {
        QFETCH(QString, button);
        QFETCH(int, key);
        TButton* pressed = button == "convert" ? form->Button1
                           : button == "open"  ? form->OpenFileBtn
                                               : form->Button2;
        form->Memo1->setText(kM3u);
        form->RadioGroup1->item(2)->click();
        ModalWatcher watcher;
        QWAIT_ACTIVE_OR_SKIP(form.get());
        pressed->setFocus();
        // A real keypad Enter arrives with the keypad modifier, so that row sends it too.
        QTest::keyClick(pressed, Qt::Key(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // For open and save the result stays empty, although the source is ready to convert: Enter
        // went to the focused button and not to the convert button.
        QCOMPARE(form->Memo2->text(), button == "convert" ? kDpl : QString());
        // Open and save each bring up one file dialog, save even with an empty result pane.
        QCOMPARE(watcher.fileDialogsSeen, button == "convert" ? 0 : 1);
    }

    // With no lines at all, reading the first one already fails, hence index 0. The full text is
    // compared, so a period added at the end would fail the test.
    void emptySourceEndsInAnErrorBoxWithoutPeriod() {
        ModalWatcher watcher;
        Convert(QString(), 2);
        QCOMPARE(watcher.boxes.size(), std::size_t{1});
        QCOMPARE(watcher.boxes.front().text, QStringLiteral("List index out of bounds (0)"));
        QCOMPARE(watcher.boxes.front().icon, QMessageBox::Critical);
        QCOMPARE(form->Memo2->text(), QString());
    }

    // kM3u fills indexes 0 to 2 and the late entry line is index 3, so its address is missing at
    // index 4. The channel converted before that stays in the pane, during the box and after it.
    void partialResultIsVisibleWhenTheErrorShows() {
        ModalWatcher watcher;
        watcher.observe = [this] { return form->Memo2->text(); };
        Convert(kM3u + QStringLiteral("#EXTINF:-1,Late\r\n"), 2);
        QCOMPARE(watcher.boxes.size(), std::size_t{1});
        QCOMPARE(watcher.boxes.front().text, QStringLiteral("List index out of bounds (4)"));
        QCOMPARE(watcher.boxes.front().observed, kDpl);
        QCOMPARE(form->Memo2->text(), kDpl);
    }

    // An error must not block later conversions. Converting the same list twice gives kDpl once,
    // so the result replaces the old text and is not added to it.
    void windowStaysUsableAndConvertingAgainReplaces() {
        ModalWatcher watcher;
        Convert(QString(), 0);
        Convert(kM3u, 2);
        Convert(kM3u, 2);
        QCOMPARE(form->Memo2->text(), kDpl);
        Convert(kDpl, 0);
        QCOMPARE(form->Memo2->text(), kTxt);
        // The one box belongs to the empty source; the three conversions after it raised none.
        QCOMPARE(watcher.boxes.size(), std::size_t{1});
        QVERIFY(form->isVisible());
    }

    void formatChoiceHasExactlyOneItem() {
        TRadioGroup* group = form->RadioGroup1;
        QCOMPARE(group->itemIndex(), 0);
        QTest::mouseClick(group->item(2), Qt::LeftButton);
        QCOMPARE(group->itemIndex(), 2);
        QVERIFY(!group->item(0)->isChecked());
        // A second click on the chosen item must not clear it, or the group would be left without
        // a choice.
        QTest::mouseClick(group->item(2), Qt::LeftButton);
        QCOMPARE(group->itemIndex(), 2);
    }

    // The numbers fit together: 321 for the source pane, 5 for the splitter and 331 for the result
    // pane make 657, and 57 for the panel plus 429 make the height of 486.
    void layoutAsDesigned_data() {
        QTest::addColumn<QString>("component");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("Panel1") << "Panel1" << QRect(0, 0, 657, 57);
        QTest::newRow("OpenFileBtn") << "OpenFileBtn" << QRect(16, 10, 75, 25);
        QTest::newRow("RadioGroup1") << "RadioGroup1" << QRect(141, 10, 316, 39);
        QTest::newRow("Button1") << "Button1" << QRect(479, 10, 75, 25);
        QTest::newRow("Button2") << "Button2" << QRect(575, 10, 75, 25);
        QTest::newRow("Memo1") << "Memo1" << QRect(0, 57, 321, 429);
        QTest::newRow("Splitter1") << "Splitter1" << QRect(321, 57, 5, 429);
        QTest::newRow("Memo2") << "Memo2" << QRect(326, 57, 331, 429);
    }
    void layoutAsDesigned() {
        QFETCH(QString, component);
        QFETCH(QRect, geometry);
        // Turns a row's name into the control of the current window. at() throws on an unknown
        // name, so a misspelt row fails and does not pass unnoticed.
        const std::map<QString, QWidget*> components = {
            {"Panel1", form->Panel1},           {"OpenFileBtn", form->OpenFileBtn},
            {"RadioGroup1", form->RadioGroup1}, {"Button1", form->Button1},
            {"Button2", form->Button2},         {"Memo1", form->Memo1},
            {"Splitter1", form->Splitter1},     {"Memo2", form->Memo2}};
        QCOMPARE(form->size(), QSize(657, 486));
        QCOMPARE(components.at(component)->geometry(), geometry);
    }

    void startsCentredOnTheScreensWorkArea() {
        const QRect area = form->screen()->availableGeometry();
        // One pixel of slack covers the rounding of the two centres.
        QVERIFY((form->geometry().center() - area.center()).manhattanLength() <= 1);
    }

    void windowCaptionAndFormatItems() {
        QCOMPARE(form->windowTitle(), QStringLiteral("直播源转换工具"));
        QCOMPARE(form->OpenFileBtn->text(), QStringLiteral("打开源文件"));
        QCOMPARE(form->Button1->text(), QStringLiteral("转换"));
        QCOMPARE(form->Button2->text(), QStringLiteral("保存"));
        QCOMPARE(form->RadioGroup1->title(), QStringLiteral("转换格式"));
        for (int i = 0; i < 3; ++i) {
            const QStringList items = {"*.txt", "*.m3u", "*.dpl"};
            QCOMPARE(form->RadioGroup1->item(i)->text(), items[i]);
            // Three of five equal slots of 61 pixels, the first 8 from the edge.
            QCOMPARE(form->RadioGroup1->item(i)->x(), 8 + 61 * i);
            QCOMPARE(form->RadioGroup1->item(i)->width(), 61);
        }
    }

    // The widths run from roomy to narrower than the source pane, to show which controls follow
    // the right edge and which stay put.
    void resizingMovesTheButtonsAndWidensTheResultPane_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wider") << QSize(900, 600);
        QTest::newRow("narrow: buttons over the format choice") << QSize(420, 300);
        QTest::newRow("narrower than the source pane") << QSize(300, 200);
    }
    void resizingMovesTheButtonsAndWidensTheResultPane() {
        QFETCH(QSize, size);
        form->resize(size);
        // The window system may apply a new size later, so this waits for it before the children
        // are measured.
        QTRY_COMPARE(form->size(), size);
        const int w = size.width();
        QCOMPARE(form->Panel1->geometry(), QRect(0, 0, w, 57));
        // Button1 keeps 103 pixels to its right: at a width of 657 it sits at 479, as designed,
        // and at 420 it sits at 242, on top of the format choice.
        QCOMPARE(form->Button1->geometry(), QRect(w - 103 - 75, 10, 75, 25));
        QCOMPARE(form->Button2->geometry(), QRect(w - 7 - 75, 10, 75, 25));
        QCOMPARE(form->OpenFileBtn->geometry(), QRect(16, 10, 75, 25));
        QCOMPARE(form->RadioGroup1->geometry(), QRect(141, 10, 316, 39));
        QCOMPARE(form->Memo1->geometry(), QRect(0, 57, 321, size.height() - 57));
        // At a width of 300 the source pane still takes 321, so w - 326 is negative and the result
        // pane is expected to have no width.
        QCOMPARE(form->Memo2->geometry(), QRect(326, 57, std::max(0, w - 326), size.height() - 57));
        QVERIFY(form->Button1->isVisibleTo(form.get()));
    }

    // A source pane of 30 pixels or less collapses to nothing, while the result pane never
    // collapses: a drop at 640 stops at 622 to leave it 30.
    void splitterDrag_data() {
        QTest::addColumn<int>("dropAt");
        QTest::addColumn<int>("memo1Width");
        // Positions are the dragged splitter's left edge in the form.
        QTest::newRow("narrower") << 200 << 200;
        QTest::newRow("wider") << 400 << 400;
        QTest::newRow("just above the minimum") << 31 << 31;
        QTest::newRow("at the minimum collapses") << 30 << 0;
        QTest::newRow("far left collapses") << -50 << 0;
        QTest::newRow("result pane keeps 30") << 640 << 657 - 5 - 30;
    }
    void splitterDrag() {
        QFETCH(int, dropAt);
        QFETCH(int, memo1Width);
        // The splitter starts at 321 and is gripped at its own x of 2, so the pointer travels
        // dropAt - 321: a drop at 200 moves it from 2 to -119, which is 121 to the left.
        Drag(2, 2 + dropAt - 321);
        QCOMPARE(form->Memo1->width(), memo1Width);
        QCOMPARE(form->Splitter1->x(), memo1Width);
        QCOMPARE(form->Memo2->x(), memo1Width + 5);
        QCOMPARE(form->Memo2->width(), 657 - memo1Width - 5);
    }

    void splitterResizesOnlyOnReleaseAndEscCancels() {
        TSplitter* splitter = form->Splitter1;
        const int y = splitter->height() / 2;
        QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(2, y));
        QTest::mouseMove(splitter, QPoint(-100, y));
        // Still the starting width, because moving the mouse alone must not resize the panes.
        QCOMPARE(form->Memo1->width(), 321);
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(-100, y));
        // The pointer travelled from 2 to -100, 102 pixels to the left, and 321 - 102 is 219.
        QCOMPARE(form->Memo1->width(), 219);

        // Without Esc this drag of 152 to the left would leave a width of 67.
        Drag(2, -150, /*cancel=*/true);
        QCOMPARE(form->Memo1->width(), 219);
    }

    void collapsedSourcePaneOpensAgainAndStillConverts() {
        ModalWatcher watcher;
        // A move of 402 to the left would put the edge at -81, which collapses the pane.
        Drag(2, -400);
        QCOMPARE(form->Memo1->width(), 0);
        Convert(kM3u, 0);
        QCOMPARE(form->Memo2->text(), kTxt);
        // The splitter now sits at 0, so a move of 200 to the right gives a width of 200.
        Drag(2, 202);
        QCOMPARE(form->Memo1->width(), 200);
    }

    // Enter puts a CR LF into the text, while Tab adds nothing and passes the focus to the next
    // pane.
    void panesTakeTypingEnterBreaksAndTabMovesOn() {
        QWidget* editor = form->Memo1->editor();
        editor->setFocus();
        QWAIT_ACTIVE_OR_SKIP(form.get());
        QTest::keyClicks(editor, QStringLiteral("#EXTM3U"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, QStringLiteral("x"));
        QCOMPARE(form->Memo1->text(), QStringLiteral("#EXTM3U\r\nx"));
        QTest::keyClick(editor, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->Memo2->editor());
        QCOMPARE(form->Memo1->text(), QStringLiteral("#EXTM3U\r\nx"));
    }

    // What is copied from a pane is its characters exactly, a leading U+FEFF
    // and CR LF breaks included, for other programs and for the other pane.
    void copyAndPasteCarryThePanesCharacters() {
        // The emoji lies outside the 16-bit range and takes two QChars, so it also shows that such
        // pairs survive the trip through the editor and the clipboard.
        const QString text = QChar(0xFEFF) + QStringLiteral("#EXTM3U\r\n#EXTINF:-1,央视 😀\r\n");
        form->Memo1->setText(text);
        QWidget* source = form->Memo1->editor();
        source->setFocus();
        QTest::keyClick(source, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(source, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), text);

        QWidget* target = form->Memo2->editor();
        target->setFocus();
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
        // The second paste has to land behind the first, which shows that the caret moved to the
        // end of the pasted text.
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form->Memo2->text(), text + text);
    }

    // Assistive technology gets the editor's own text interface once it
    // listens; until then a pane is a plain editable text, which spares
    // every keystroke in a large list a count of all the text before it.
    void panesServeAssistiveTechnologyOnceItListens() {
        QWidget* editor = form->Memo1->editor();
        QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(editor);
        QVERIFY(plain != nullptr);
        QCOMPARE(plain->role(), QAccessible::EditableText);
        QVERIFY(plain->textInterface() == nullptr);

        QAccessible::setActive(true);
        // A failed check returns at once, so the guard is what makes sure later tests find the
        // switch off again.
        const auto quiet = qScopeGuard([] { QAccessible::setActive(false); });
        // Asked for anew, because the interface obtained before activation has no text part.
        QAccessibleInterface* full = QAccessible::queryAccessibleInterface(editor);
        QVERIFY(full != nullptr && full->textInterface() != nullptr);
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("ab"));
        QCOMPARE(full->textInterface()->text(0, 2), QStringLiteral("ab"));

        QAccessible::setActive(false);
        QVERIFY(QAccessible::queryAccessibleInterface(editor)->textInterface() == nullptr);
        // Typing goes on where it stopped after the switch back, so changing the interface
        // disturbs neither the text nor the caret.
        QTest::keyClicks(editor, QStringLiteral("c"));
        QCOMPARE(form->Memo1->text(), QStringLiteral("abc"));
    }

    // A screen reader tells the two panes apart and hears what each control
    // is for, whether it listened from the start or came later; the window is
    // a window to it, not a filler.
    void controlsHaveAccessibleNamesRolesAndDescriptions() {
        // Names and roles are written out here, while the expected descriptions come from
        // commands::AccessibleOf, so a reworded description needs no change in this table.
        const struct {
            QWidget* widget;
            commands::Control control;
            QString name;
            QAccessible::Role role;
        } controls[] = {
            {form.get(), commands::Control::Form, QStringLiteral("直播源转换工具"),
             QAccessible::Window},
            {form->Memo1->editor(), commands::Control::SourcePane, QStringLiteral("源列表"),
             QAccessible::EditableText},
            {form->Memo2->editor(), commands::Control::ResultPane, QStringLiteral("转换结果"),
             QAccessible::EditableText},
            {form->RadioGroup1, commands::Control::FormatChoice, QStringLiteral("转换格式"),
             QAccessible::Grouping},
            {form->OpenFileBtn, commands::Control::OpenButton, QStringLiteral("打开源文件"),
             QAccessible::Button},
            {form->Button1, commands::Control::ConvertButton, QStringLiteral("转换"),
             QAccessible::Button},
            {form->Button2, commands::Control::SaveButton, QStringLiteral("保存"),
             QAccessible::Button},
        };
        const auto quiet = qScopeGuard([] { QAccessible::setActive(false); });
        // The silent pass comes first, so the second one also covers a reader that starts
        // listening when the window is already up.
        for (const bool listening : {false, true}) {
            QAccessible::setActive(listening);
            for (const auto& c : controls) {
                QAccessibleInterface* described = QAccessible::queryAccessibleInterface(c.widget);
                QVERIFY(described != nullptr);
                QCOMPARE(described->text(QAccessible::Name), c.name);
                QCOMPARE(described->role(), c.role);
                const std::u16string_view description =
                    commands::AccessibleOf(c.control).description;
                // The view carries its own length, which is passed on because it need not end in a
                // null character.
                QCOMPARE(described->text(QAccessible::Description),
                         QString::fromUtf16(description.data(), qsizetype(description.size())));
                // Only the form may go without a description.
                QVERIFY2(c.control == commands::Control::Form || !description.empty(),
                         qPrintable(c.name));
            }
        }
    }

    // Each arrow moves the choice and the focus, round past either end, as in
    // the Windows window; Tab comes back to the item chosen.
    void arrowsMoveTheFormatChoiceRoundItsItems() {
        QWAIT_ACTIVE_OR_SKIP(form.get());
        form->RadioGroup1->item(0)->setFocus(Qt::TabFocusReason);
        // Starting from item 0, the steps wrap forward with the third Right and with the first
        // Down, and backward with Left and with the last Up. They end on item 1, which the Tab
        // checks below rely on.
        const struct {
            Qt::Key key;
            int chosen;
        } steps[] = {{Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Right, 0},
                     {Qt::Key_Left, 2},  {Qt::Key_Up, 1},    {Qt::Key_Up, 0},
                     {Qt::Key_Up, 2},    {Qt::Key_Down, 0},  {Qt::Key_Down, 1}};
        for (const auto& step : steps) {
            // Each key goes to whatever has the focus, so a step works only if the one before it
            // moved the focus along with the choice.
            QTest::keyClick(QApplication::focusWidget(), step.key);
            QCOMPARE(form->RadioGroup1->itemIndex(), step.chosen);
            QCOMPARE(QApplication::focusWidget(), form->RadioGroup1->item(step.chosen));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), form->OpenFileBtn);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Item 1 and not item 0: the group is entered at its chosen item, and the next Tab leaves
        // it without stopping at the others.
        QCOMPARE(QApplication::focusWidget(), form->RadioGroup1->item(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->Button2);
    }

    void tabOrderFollowsTheDesign() {
        // The format choice is a single stop, represented by item 0 because that is the one chosen
        // in a new window.
        const QList<QWidget*> order = {
            form->Button1, form->OpenFileBtn,     form->RadioGroup1->item(0),
            form->Button2, form->Memo1->editor(), form->Memo2->editor()};
        QWAIT_ACTIVE_OR_SKIP(form.get());
        order.first()->setFocus();
        for (qsizetype i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), order[i]);
        }
    }
};

// The moc file is included at the end because a Q_OBJECT class defined in a .cpp file needs its
// generated code in the same file, after the class; the test slots are found through it.
int main(int argc, char** argv) {
    return runWindowTest<MainFormTest>(argc, argv);
}

#include "main_form_test.moc"
