#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QClipboard>
#include <QRadioButton>
#include <QTest>

#include "FileCommandsFixture.h"
#include "WindowTestMain.h"
#include "ui/qt/TMemo.h"
#include "ui/qt/TRadioGroup.h"

using namespace ui;

namespace {

const QByteArray kBom = "\xEF\xBB\xBF";

// Three bytes a character: the cut falls inside the line, past any limit.
const QString kLongName(100'000, QChar(u'央'));

QsciScintilla* editorOf(const TMemo* memo) {
    return static_cast<QsciScintilla*>(memo->editor());
}

}  // namespace

// A line too long to lay out is shown in part, with a note; what is copied,
// converted and saved is every character of it all the same.
class LongLineTest : public QObject, public FileCommandsFixture {
    Q_OBJECT

  private slots:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    void aLongLineIsKeptWholeThroughCopyConvertAndSave() {
        const QString source = QStringLiteral("#EXTM3U\r\n#EXTINF:-1,") + kLongName +
                               QStringLiteral("\r\nhttp://a/1\r\n#EXTINF:-1,End\r\nhttp://a/2");
        form->Memo1->setText(source);
        QCOMPARE(form->Memo1->text(), source);
        QsciScintilla* editor = editorOf(form->Memo1);
        QVERIFY(editor->lineLength(1) < kLongName.size());
        QVERIFY(editor->annotation(1).contains(QStringLiteral("字符")));
        QVERIFY(editor->annotation(0).isEmpty());
        QVERIFY(editor->annotation(2).isEmpty());

        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), source);

        // Pasted into the other pane, the line is cut there the same way.
        QsciScintilla* result = editorOf(form->Memo2);
        result->setFocus();
        QTest::keyClicks(result, QStringLiteral("a"));
        QTest::keyClick(result, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form->Memo2->text(), QStringLiteral("a") + source);
        QVERIFY(result->lineLength(1) < kLongName.size());
        QCoreApplication::processEvents();
        QVERIFY(result->annotation(1).contains(QStringLiteral("字符")));
        QVERIFY(!result->isUndoAvailable());

        form->RadioGroup1->item(0)->click();
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        const QString converted = kLongName + QStringLiteral(",http://a/1\r\nEnd,http://a/2\r\n");
        QTRY_COMPARE(form->Memo2->text(), converted);

        ModalWatcher watcher;
        Choice save{Path("out.txt")};
        Save(watcher, save);
        QVERIFY(watcher.boxes.empty());
        QCOMPARE(ReadAll(Path("out.txt")), kBom + converted.toUtf8());
    }

    // Typing in the part shown and at its end edits the line in place, the
    // rest staying behind; deleting across the cut takes the rest too.
    void editsAroundTheCutKeepTheRestInPlace() {
        const QString source = QStringLiteral("a\r\n") + kLongName + QStringLiteral("\r\nz");
        form->Memo1->setText(source);
        QsciScintilla* editor = editorOf(form->Memo1);
        const int lineStart = static_cast<int>(editor->positionFromLineIndex(1, 0));
        const auto shown = static_cast<int>(
            editor->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, 1) - lineStart);

        editor->setFocus();
        editor->setCursorPosition(1, 0);
        QTest::keyClicks(editor, QStringLiteral("x"));
        editor->SendScintilla(QsciScintillaBase::SCI_LINEEND);
        QTest::keyClicks(editor, QStringLiteral("y"));
        QString expected = source;
        expected.insert(3 + shown / 3, u'y').insert(3, u'x');
        QCOMPARE(form->Memo1->text(), expected);

        // The typed character and the line break after the cut.
        editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, lineStart + shown + 1,
                              lineStart + shown + 4);
        QTest::keyClick(editor, Qt::Key_Delete);
        QCOMPARE(form->Memo1->text(),
                 QStringLiteral("a\r\nx") + kLongName.left(shown / 3) + QStringLiteral("z"));
        QCoreApplication::processEvents();
        QVERIFY(editor->annotation(1).isEmpty());
        QVERIFY(!editor->isUndoAvailable());
    }
};

int main(int argc, char** argv) {
    return runWindowTest<LongLineTest>(argc, argv);
}

#include "long_line_test.moc"
