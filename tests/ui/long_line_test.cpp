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

    // A large text reaches the editor in blocks on a thread of its own: a
    // long line far into it, across the blocks' bounds, is cut and noted as
    // one at the start is, and the text comes back whole.
    void aLongLineFarIntoALargeTextIsCutAsAnyOther_data() {
        QTest::addColumn<int>("linesBefore");
        QTest::newRow("at the start") << 0;
        QTest::newRow("past the first blocks") << 100'000;
    }
    void aLongLineFarIntoALargeTextIsCutAsAnyOther() {
        QFETCH(int, linesBefore);
        QByteArray text;
        for (int i = 0; i < linesBefore; ++i) {
            text += "http://a/" + QByteArray::number(i) + "\r\n";
        }
        const QByteArray longLine = kLongName.toUtf8();
        text += longLine + "\r\nz\r\n" + longLine;
        form->Memo1->setUtf8(text);

        QVERIFY(form->Memo1->utf8() == text);
        QsciScintilla* editor = editorOf(form->Memo1);
        QCOMPARE(editor->lines(), linesBefore + 3);
        for (const int line : {linesBefore, linesBefore + 2}) {
            QVERIFY(editor->lineLength(line) < longLine.size());
            QVERIFY(editor->annotation(line).contains(QStringLiteral("字符")));
        }
        QVERIFY(editor->annotation(linesBefore + 1).isEmpty());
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
