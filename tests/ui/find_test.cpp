/*
 * Tests the find dialog and the F3 keys by sending real key presses to the form and reading the
 * selection back from the editors. Since the dialog is modal, a test first arms a timer with its
 * answer and then presses the key; the timer fires while the dialog is up, fills it in and presses
 * its button. Results are compared as Scintilla positions, which count UTF-8 bytes and not
 * characters. The keys need an active window, so the tests are skipped where the platform cannot
 * give one.
 */
#include <Qsci/qsciscintilla.h>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "ModalWatcher.h"
#include "WindowActivation.h"
#include "WindowTestMain.h"
#include "ui/qt/FindDialog.h"
#include "ui/qt/MainF.h"
#include "ui/qt/TButton.h"
#include "ui/qt/TMemo.h"

using namespace ui;

namespace {

// The pane's editor has to be a QsciScintilla, as the cast is used without a test.
QsciScintilla& editorOf(TMemo* memo) {
    return *qobject_cast<QsciScintilla*>(memo->editor());
}

// Byte positions, with from the smaller one whichever way the selection was made; a bare caret has
// both equal.
struct Selection {
    long from;
    long to;
};

Selection selectionOf(TMemo* memo) {
    QsciScintilla& e = editorOf(memo);
    return {e.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART),
            e.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND)};
}

// The anchor goes to from and the caret to to. Equal values select nothing and only place the
// caret.
void select(TMemo* memo, long from, long to) {
    editorOf(memo).SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(from),
                                 to);
}

// Whether the caret's line is among those the pane shows.
bool caretLineShown(TMemo* memo) {
    QsciScintilla& e = editorOf(memo);
    const long caret = e.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const long line =
        e.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret));
    const long first = e.SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    return line >= first && line < first + e.SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN);
}

// A list of `lines` channels, the last one named `last`.
QString channels(int lines, const QString& last) {
    QString text;
    // Stops one short, because the last line is added after the loop: 20000 gives 19999 numbered
    // channels and the named one.
    for (int i = 1; i < lines; ++i) {
        text += QStringLiteral("频道 %1,http://example.com/%1\r\n").arg(i);
    }
    return text + last + QStringLiteral(",http://example.com/last\r\n");
}

}  // namespace

class FindTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<TForm1> form;
    // Lives as long as the test object, unlike the form, so init() has to clear the boxes left by
    // earlier tests.
    ModalWatcher watcher;

    // Answers the find dialog when it comes up with `answer`, then presses
    // 查找下一个, unless the answer pressed a button itself.
    void answerFindDialog(std::function<void(FindDialog&)> answer) {
        // Must be called before the key press that opens the dialog. The timer keeps looking until
        // a FindDialog is the active modal widget, then acts once. It holds its own copy of the
        // answer, as this function has long returned by then.
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [timer, answer] {
            if (auto* dialog = qobject_cast<FindDialog*>(QApplication::activeModalWidget())) {
                timer->deleteLater();
                answer(*dialog);
                // An answer that cancelled or rejected has already hidden the dialog, and then no
                // search is started.
                if (dialog->isVisible()) {
                    QTest::mouseClick(dialog->findNext, Qt::LeftButton);
                }
            }
        });
        timer->start(10);
    }

    void askFor(const QString& needle, bool matchCase, bool up) {
        answerFindDialog([=](FindDialog& dialog) {
            dialog.findWhat->setText(needle);
            dialog.matchCase->setChecked(matchCase);
            (up ? dialog.up : dialog.down)->setChecked(true);
        });
    }

    // The window's keys reach it once it is active again after a dialog.
    void press(QWidget* focus, int key, Qt::KeyboardModifiers modifiers = {}) {
        QTRY_VERIFY(form->isActiveWindow());
        QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
    }

  private slots:
    void init() {
        form = std::make_unique<TForm1>();
        form->show();
        // A skip in init() keeps the test function itself from running.
        QWAIT_ACTIVE_OR_SKIP(form.get());
        watcher.boxes.clear();
    }
    void cleanup() { form.reset(); }

    // Which pane is looked through and where its selection ends up, from the
    // caret or a selection, down or up, with and without match case.
    void findsFromTheDialogInThePaneWithTheFocus_data() {
        QTest::addColumn<bool>("inResult");
        QTest::addColumn<bool>("focusButton");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("selectFrom");
        QTest::addColumn<int>("selectTo");
        QTest::addColumn<int>("foundFrom");
        QTest::addColumn<int>("foundTo");
        // Both panes: "CCTV-1 综合,a\r\ncctv-2 综合,b\r\n"; 综合 is six bytes.
        QTest::newRow("source, down from the caret")
            << false << false << "cctv" << false << false << 0 << 0 << 0 << 4;
        // The first line takes 17 bytes: 7 up to the space, 6 for 综合, 2 for ",a" and 2 for the
        // break. The second cctv is therefore at 17 to 21, and its 综合 at 24 to 30.
        QTest::newRow("source, down from a match")
            << false << false << "cctv" << false << false << 0 << 4 << 17 << 21;
        // CCTV at 0 differs in case and is passed over.
        QTest::newRow("source, match case")
            << false << false << "cctv" << true << false << 0 << 0 << 17 << 21;
        QTest::newRow("source, up wraps to the bottom")
            << false << false << "综合" << false << true << 0 << 0 << 24 << 30;
        // Going up from 30, the match on the second line comes before the one at 0.
        QTest::newRow("result, up")
            << true << false << "CCTV" << false << true << 30 << 30 << 17 << 21;
        // Position 10 lies between the two characters of the first 综合, so only the second one is
        // still ahead.
        QTest::newRow("button focused: the source pane")
            << false << true << "综合" << false << false << 10 << 10 << 24 << 30;
    }
    void findsFromTheDialogInThePaneWithTheFocus() {
        QFETCH(bool, inResult);
        QFETCH(bool, focusButton);
        QFETCH(QString, needle);
        QFETCH(bool, matchCase);
        QFETCH(bool, up);
        QFETCH(int, selectFrom);
        QFETCH(int, selectTo);
        QFETCH(int, foundFrom);
        QFETCH(int, foundTo);
        const QString text = QStringLiteral("CCTV-1 综合,a\r\ncctv-2 综合,b\r\n");
        form->Memo1->setText(text);
        form->Memo2->setText(text);
        TMemo* pane = inResult ? form->Memo2 : form->Memo1;
        TMemo* other = inResult ? form->Memo1 : form->Memo2;
        select(pane, selectFrom, selectTo);
        // A selection of its own in the other pane shows whether the search touched it.
        select(other, 1, 2);
        QWidget* focus = focusButton ? static_cast<QWidget*>(form->Button1) : pane->editor();
        focus->setFocus();

        askFor(needle, matchCase, up);
        press(focus, Qt::Key_F, Qt::ControlModifier);

        QCOMPARE(selectionOf(pane).from, foundFrom);
        QCOMPARE(selectionOf(pane).to, foundTo);
        QCOMPARE(selectionOf(other).from, 1);
        // The focus ends in the searched pane even when a button had it before.
        QTRY_VERIFY(pane->editor()->hasFocus());
        QVERIFY(watcher.boxes.empty());
    }

    void dialogSpeaksChineseAndStartsFromTheSelection() {
        form->Memo1->setText(QStringLiteral("凤凰卫视,a\r\n"));
        // Six bytes are the first two of the four characters, and these should be in the find box.
        select(form->Memo1, 0, 6);
        form->Memo1->setFocus();
        QStringList captions;
        QString startsWith;
        answerFindDialog([&](FindDialog& dialog) {
            startsWith = dialog.findWhat->text();
            captions << dialog.windowTitle();
            for (const QLabel* label : dialog.findChildren<QLabel*>()) {
                captions << label->text();
            }
            // QAbstractButton covers the check box, the radio buttons and the push buttons. They
            // come in the order of the dialog's object tree, so adding or moving a control there
            // changes the expected list.
            for (const QAbstractButton* b : dialog.findChildren<QAbstractButton*>()) {
                captions << b->text();
            }
            QTest::mouseClick(dialog.cancel, Qt::LeftButton);
        });
        press(form->Memo1->editor(), Qt::Key_F, Qt::ControlModifier);

        QCOMPARE(startsWith, QStringLiteral("凤凰"));
        QCOMPARE(captions, (QStringList{"查找", "查找内容(&N)：", "区分大小写(&C)", "向上(&U)",
                                        "向下(&D)", "查找下一个(&F)", "取消"}));
        // Cancelled: nothing was looked for, and F3 asks again.
        QCOMPARE(selectionOf(form->Memo1).to, 6);
        bool askedAgain = false;
        // Capturing by reference works because the answer runs before press() returns.
        answerFindDialog([&](FindDialog& dialog) {
            askedAgain = true;
            dialog.reject();
        });
        press(form->Memo1->editor(), Qt::Key_F3);
        QVERIFY(askedAgain);
    }

    // F3 and Shift+F3 go on from the selection, around the ends; when
    // nothing matches the notice says so and the selection stays.
    void findAgainGoesOnAroundTheEndsAndTellsWhenNothingMatches() {
        // Each line is 8 bytes with its break, so the matches start at 0, 8 and 16.
        form->Memo1->setText(QStringLiteral("News 1\r\nnews 2\r\nNEWS 3\r\n"));
        QWidget* editor = form->Memo1->editor();
        editor->setFocus();
        askFor(QStringLiteral("news"), false, false);
        press(editor, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(selectionOf(form->Memo1).from, 0);
        press(editor, Qt::Key_F3);
        QCOMPARE(selectionOf(form->Memo1).from, 8);
        press(editor, Qt::Key_F3);
        QCOMPARE(selectionOf(form->Memo1).from, 16);
        press(editor, Qt::Key_F3);
        QCOMPARE(selectionOf(form->Memo1).from, 0);
        press(editor, Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(selectionOf(form->Memo1).from, 16);
        QVERIFY(watcher.boxes.empty());

        // The lines end in 1, 2 and 3, so this finds nothing, and the selection must stay on the
        // match at 16.
        askFor(QStringLiteral("NEWS 4"), true, false);
        press(editor, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(watcher.boxes.size(), std::size_t{1});
        QCOMPARE(watcher.boxes[0].text, QStringLiteral("找不到“NEWS 4”。"));
        // The notice belongs to the form, not to the find dialog.
        QCOMPARE(watcher.boxes[0].owner, form.get());
        QCOMPARE(selectionOf(form->Memo1).from, 16);
    }

    void scrollsTheMatchIntoView() {
        form->Memo1->setText(channels(20000, QStringLiteral("最后的频道")));
        form->Memo1->setFocus();
        askFor(QStringLiteral("最后的频道"), false, false);
        press(form->Memo1->editor(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(editorOf(form->Memo1).selectedText(), QStringLiteral("最后的频道"));
        QVERIFY(caretLineShown(form->Memo1));
        QVERIFY(editorOf(form->Memo1).SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE) >
                19000);
    }
};

int main(int argc, char** argv) {
    return runWindowTest<FindTest>(argc, argv);
}

#include "find_test.moc"
