/*
 * Runs the tidy command through the form's menu action and answers its dialog from inside the
 * modal loop. Each test fills the panes, arms answerTidyDialog, then triggers the action, which
 * returns only after the dialog has closed. Message boxes and file dialogs on the way are handled
 * by the one ModalWatcher shared by the tests. What the answer noted, the result pane and the
 * recorded boxes are checked afterwards.
 */
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "FileCommandsFixture.h"
#include "ModalWatcher.h"
#include "WindowTestMain.h"
#include "ui/qt/MainF.h"
#include "ui/qt/TMemo.h"
#include "ui/qt/TRadioGroup.h"
#include "ui/qt/TidyDialog.h"

using namespace ui;

namespace {

// Two channels in 央视 and one in 购物, with CCTV-10 ahead of CCTV-2 so that sorting has something to
// change.
const QString kSource = QStringLiteral(
    "#EXTM3U\r\n"
    "#EXTINF:-1 group-title=\"央视\",CCTV-10\r\nhttp://a/10\r\n"
    "#EXTINF:-1 group-title=\"购物\",购物台\r\nhttp://a/shop\r\n"
    "#EXTINF:-1 group-title=\"央视\",CCTV-2\r\nhttp://a/2\r\n");

}  // namespace

// The tidy dialog from the panes' menus, driven as a person would.
class TidyTest : public QObject, FileCommandsFixture {
    Q_OBJECT

  private:
    ModalWatcher watcher;

    // Answers the tidy dialog when it comes up; the answer presses its buttons.
    void answerTidyDialog(std::function<void(TidyDialog&)> answer) {
        // Has to be called before the action is triggered, since the trigger blocks. The timer
        // looks every 10 ms until a TidyDialog is the active modal widget, then answers once. The
        // answer must close the dialog, and whatever it captures by reference must live until the
        // trigger returns.
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [timer, answer] {
            if (auto* dialog = qobject_cast<TidyDialog*>(QApplication::activeModalWidget())) {
                // The slot runs from the timer's own signal, so the timer may not be deleted on
                // the spot.
                timer->deleteLater();
                answer(*dialog);
            }
        });
        timer->start(10);
    }

    // A ticked row gives its plain text, an unticked one gets a mark: "购物 (1)" becomes "购物 (1) -".
    static QStringList rows(const QListWidget& list) {
        QStringList shown;
        for (int i = 0; i < list.count(); ++i) {
            shown += list.item(i)->text() +
                     (list.item(i)->checkState() == Qt::Checked ? QString() : QStringLiteral(" -"));
        }
        return shown;
    }

  private slots:
    void init() {
        SetUp();
        // The watcher lives as long as the test object, so boxes from an earlier test would spoil
        // the counts.
        watcher.boxes.clear();
    }
    void cleanup() { TearDown(); }

    void isAnEntryOfBothPanesMenus() {
        for (TMemo* pane : {form->Memo1, form->Memo2}) {
            const std::unique_ptr<QMenu> menu(pane->createContextMenu());
            // Compares pointers: both menus must hold the same action object, not merely one with
            // the same caption.
            QVERIFY(menu->actions().contains(form->tidyAction()));
        }
        QCOMPARE(form->tidyAction()->text(), QStringLiteral("整理列表…"));
    }

    // A file merged, a group left out, sorted by group then name: the result
    // replaces the result pane's text as one edit that undo takes back.
    void tidiesIntoTheResultPaneAsAnEditUndoTakesBack() {
        // The #genre# line puts CCTV-1 into 央视, which raises that group from two channels to
        // three.
        WriteAll(Path("more.txt"), QByteArrayLiteral("央视,#genre#\r\nCCTV-1,http://b/1\r\n"));
        Choice more(Path("more.txt"));
        watcher.fileDialogAnswers.push_back(more.Answer());
        form->Memo1->setText(kSource);
        form->Memo2->setText(u"old result");
        form->RadioGroup1->setItemIndex(1);
        QStringList groupsShown;
        answerTidyDialog([&](TidyDialog& dialog) {
            // Returns after the queued file answer was used, so the groups read below already
            // include the merged file.
            QTest::mouseClick(dialog.addFiles, Qt::LeftButton);
            QCOMPARE(dialog.files->count(), 1);
            groupsShown = rows(*dialog.groups);
            // Row 1 is 购物.
            dialog.groups->item(1)->setCheckState(Qt::Unchecked);
            dialog.sort->setCurrentIndex(3);
            QTest::mouseClick(dialog.ok, Qt::LeftButton);
        });
        form->tidyAction()->trigger();
        // No " -" in either row: groups start out ticked.
        QCOMPARE(groupsShown, (QStringList{"央视 (3)", "购物 (1)"}));
        // CCTV-2 stands before CCTV-10, so numbers in names are compared by value; plain text
        // order would reverse them.
        QCOMPARE(form->Memo2->text(),
                 QStringLiteral("#EXTM3U\r\n"
                                "#EXTINF:-1 group-title=\"央视\",CCTV-1\r\nhttp://b/1\r\n"
                                "#EXTINF:-1 group-title=\"央视\",CCTV-2\r\nhttp://a/2\r\n"
                                "#EXTINF:-1 group-title=\"央视\",CCTV-10\r\nhttp://a/10\r\n"));
        QCOMPARE(form->Memo1->text(), kSource);
        QCOMPARE(watcher.boxes.size(), std::size_t{1});
        // Two lists are the pane's and the file's; four channels read less one left out gives
        // three.
        QCOMPARE(watcher.boxes.front().text,
                 QStringLiteral("整理列表：合并了 2 个列表，读入 4 个频道，滤掉 1 个，得到 3 "
                                "个频道。"));
        // A single undo must bring back the whole old text.
        QTest::keyClick(form->Memo2->editor(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form->Memo2->text(), QStringLiteral("old result"));
    }

    // A wrong rule is told with the dialog still open; a cancel then leaves
    // the result pane as it was.
    void aWrongRuleKeepsTheDialogOpen() {
        form->Memo1->setText(kSource);
        form->Memo2->setText(u"old result");
        bool stillOpen = false;
        answerTidyDialog([&](TidyDialog& dialog) {
            // The pattern before the equals sign, CC(TV, has five characters and an open bracket,
            // so the error is reported at the sixth, just past its end.
            dialog.renameRules->setPlainText(QStringLiteral("CC(TV=x"));
            QTest::mouseClick(dialog.ok, Qt::LeftButton);
            stillOpen = dialog.isVisible();
            QTest::mouseClick(dialog.cancel, Qt::LeftButton);
        });
        form->tidyAction()->trigger();
        QVERIFY(stillOpen);
        QCOMPARE(watcher.boxes.size(), std::size_t{1});
        // Only the start is fixed here; on failure the full text is printed.
        QVERIFY2(watcher.boxes.front().text.startsWith(
                     QStringLiteral("重命名规则“CC(TV=x”中的正则表达式在第 6 个字符处有误：")),
                 qPrintable(watcher.boxes.front().text));
        QCOMPARE(form->Memo2->text(), QStringLiteral("old result"));
    }
};

int main(int argc, char** argv) {
    return runWindowTest<TidyTest>(argc, argv);
}

#include "tidy_test.moc"
