// The bridge below is built into this test as a static plugin.
#define QT_STATICPLUGIN

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleBridge>
#include <QApplication>
#include <QClipboard>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QtPlugin>

#include <memory>
#include <vector>

#include "WindowTestMain.h"
#include "ui/qt/TMemo.h"

using namespace ui;

namespace {

// What a screen reader was told, as Qt hands it to the platform.
struct Heard {
    QAccessible::Event type;
    int offset;
    QString text;
};

std::vector<Heard>& heard() {
    static std::vector<Heard> events;
    return events;
}

void listen(QAccessibleEvent* event) {
    switch (event->type()) {
        case QAccessible::TextInserted: {
            const auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
            heard().push_back({e->type(), e->changePosition(), e->textInserted()});
            break;
        }
        case QAccessible::TextRemoved: {
            const auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
            heard().push_back({e->type(), e->changePosition(), e->textRemoved()});
            break;
        }
        case QAccessible::TextCaretMoved:
            heard().push_back({event->type(),
                               static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition(),
                               {}});
            break;
        default:
            break;
    }
}

// Stands in for the platform's bridge to assistive technology, which the
// offscreen platform has none of. Qt hands it every event whether or not a
// screen reader runs.
class ListeningBridge : public QAccessibleBridge {
  public:
    void setRootObject(QAccessibleInterface*) override {}
    void notifyAccessibilityUpdate(QAccessibleEvent* event) override { listen(event); }
};

class ListeningBridgePlugin : public QAccessibleBridgePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QAccessibleBridgeFactoryInterface_iid FILE "listening_bridge.json")

  public:
    // Qt keeps the bridges it is given to the end and never deletes them.
    QAccessibleBridge* create(const QString&) override {
        static ListeningBridge bridge;
        return &bridge;
    }
};

// Characters outside the BMP and a multi-line text: offsets count UTF-16
// code units, the editor bytes.
const QString kText = QStringLiteral("#EXTM3U\r\n#EXTINF:-1,央视 😀 一\r\nhttp://a/1");

// Pasted with the line breaks of the web; the pane makes them CR LF.
const QString kFiveLines = QStringLiteral("一,http://a/1\n😀,http://a/2\nc,3\nd,4\ne,5\n");
const QString kOtherLines = QStringLiteral("新,http://b/1\n😀\n");

QString withCrLf(QString text) {
    return text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

// What the screen reader's copy of the text becomes from `text` with what
// it heard applied; a removal of text other than the one there fails.
QString replayed(QString text, const std::vector<Heard>& events) {
    for (const Heard& e : events) {
        if (e.type == QAccessible::TextInserted) {
            text.insert(e.offset, e.text);
        } else if (e.type == QAccessible::TextRemoved) {
            if (text.mid(e.offset, e.text.size()) != e.text) {
                return QStringLiteral("<removed %1 at %2, not there>").arg(e.text).arg(e.offset);
            }
            text.remove(e.offset, e.text.size());
        }
    }
    return text;
}

// Where the screen reader last heard the caret go, from `caret`.
int heardCaret(int caret, const std::vector<Heard>& events) {
    for (const Heard& e : events) {
        caret = e.type == QAccessible::TextCaretMoved ? e.offset : caret;
    }
    return caret;
}

}  // namespace

class PaneAccessibilityTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QWidget> window;
    TMemo* memo = nullptr;

    QAccessibleTextInterface* text() {
        QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(memo->editor());
        return pane == nullptr ? nullptr : pane->textInterface();
    }

  private slots:
    void init() {
        window = std::make_unique<QWidget>();
        memo = new TMemo(window.get());
        (new QVBoxLayout(window.get()))->addWidget(memo);
        window->resize(320, 240);
        window->show();
        QAccessible::setActive(true);
        memo->setText(kText);
        memo->editor()->setFocus();
        QCoreApplication::processEvents();
        heard().clear();
    }

    void cleanup() {
        QAccessible::setActive(false);
        window.reset();
    }

    void readsTheTextByOffsets() {
        QAccessibleTextInterface* t = text();
        QVERIFY(t != nullptr);
        QCOMPARE(t->characterCount(), kText.size());
        QCOMPARE(t->text(0, t->characterCount()), kText);
        const qsizetype emoji = kText.indexOf(QStringLiteral("😀"));
        QCOMPARE(t->text(int(emoji), int(emoji) + 4), QStringLiteral("😀 一"));

        int start = 0;
        int end = 0;
        QCOMPARE(t->textAtOffset(int(emoji), QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("#EXTINF:-1,央视 😀 一\r\n"));
        QCOMPARE(start, 9);
        QCOMPARE(t->textAfterOffset(int(emoji), QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("http://a/1"));
        QCOMPARE(t->textAtOffset(int(emoji) - 2, QAccessible::WordBoundary, &start, &end),
                 QStringLiteral("视"));
        QCOMPARE(t->textAtOffset(int(emoji), QAccessible::CharBoundary, &start, &end),
                 QStringLiteral("😀"));
        QCOMPARE(end - start, 2);
    }

    // Typing and deleting are heard with their own text at their offset,
    // and the caret where it ends up; the text read back agrees.
    void tellsEditsAndCaretMoves() {
        QAccessibleTextInterface* t = text();
        QVERIFY(t != nullptr);
        const int afterEmoji = int(kText.indexOf(QStringLiteral("😀"))) + 2;
        t->setCursorPosition(afterEmoji);
        QCOMPARE(t->cursorPosition(), afterEmoji);
        QCoreApplication::processEvents();
        heard().clear();

        QTest::keyClick(memo->editor(), Qt::Key_Eacute);
        QCoreApplication::processEvents();
        QTest::keyClick(memo->editor(), Qt::Key_Backspace);
        QCoreApplication::processEvents();
        const std::vector<Heard> expected = {
            {QAccessible::TextInserted, afterEmoji, QStringLiteral("É")},
            {QAccessible::TextCaretMoved, afterEmoji + 1, {}},
            {QAccessible::TextRemoved, afterEmoji, QStringLiteral("É")},
            {QAccessible::TextCaretMoved, afterEmoji, {}},
        };
        QCOMPARE(heard().size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            QCOMPARE(heard()[i].type, expected[i].type);
            QCOMPARE(heard()[i].offset, expected[i].offset);
            QCOMPARE(heard()[i].text, expected[i].text);
        }

        auto* editable =
            QAccessible::queryAccessibleInterface(memo->editor())->editableTextInterface();
        QVERIFY(editable != nullptr);
        editable->insertText(afterEmoji, QStringLiteral("ß"));
        QCOMPARE(memo->text(), QString(kText).insert(afterEmoji, QStringLiteral("ß")));
        QCOMPARE(t->text(afterEmoji - 2, afterEmoji + 1), QStringLiteral("😀ß"));
    }

    // Edits that take the text away whole or put many lines in at once, in a
    // pane that was made before the screen reader came, as at start-up, and
    // given its first text by a paste. What the screen reader hears adds up
    // to the pane's text, its caret ends where the pane's is, and every line
    // is found where it is.
    void followsEditsOfTheWholeText_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("result");
        QString many;
        for (int i = 0; i < 3000; ++i) {
            many += QStringLiteral("频道 😀 %1,http://live.example.net/%1\n").arg(i);
        }
        const QString five = withCrLf(kFiveLines);
        const QString other = withCrLf(kOtherLines);
        QTest::newRow("paste over all") << "select all, paste" << other;
        QTest::newRow("typing over all") << "select all, type"
                                         << "x";
        QTest::newRow("delete all") << "select all, delete"
                                    << "";
        QTest::newRow("undo of a paste over all") << "select all, paste, undo" << five;
        QTest::newRow("redo of a paste over all") << "select all, paste, undo, redo" << other;
        QTest::newRow("long paste at the end") << "end, paste " + many << five + withCrLf(many);
    }
    void followsEditsOfTheWholeText() {
        QFETCH(QString, edit);
        QFETCH(QString, result);
        QAccessible::setActive(false);
        auto* pane = new TMemo(window.get());
        window->layout()->addWidget(pane);
        QAccessible::setActive(true);
        QWidget* editor = pane->editor();
        const auto paste = [editor](const QString& text) {
            QApplication::clipboard()->setText(text);
            QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        };
        editor->setFocus();
        paste(kFiveLines);
        QCoreApplication::processEvents();
        QTest::mouseClick(static_cast<QAbstractScrollArea*>(editor)->viewport(), Qt::LeftButton, {},
                          QPoint(5, 5));
        QCoreApplication::processEvents();
        const QString before = pane->text();
        QCOMPARE(before, withCrLf(kFiveLines));
        QAccessibleTextInterface* t =
            QAccessible::queryAccessibleInterface(editor)->textInterface();
        QVERIFY(t != nullptr);
        const int caretBefore = t->cursorPosition();
        heard().clear();

        for (const QString& step : edit.split(QStringLiteral(", "))) {
            if (step == "select all") {
                QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            } else if (step == "paste") {
                paste(kOtherLines);
            } else if (step.startsWith("paste ")) {
                paste(step.mid(6));
            } else if (step == "type") {
                QTest::keyClicks(editor, QStringLiteral("x"));
            } else if (step == "delete") {
                QTest::keyClick(editor, Qt::Key_Delete);
            } else if (step == "undo") {
                QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
            } else if (step == "redo") {
                QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier);
            } else if (step == "end") {
                QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
            }
            QCoreApplication::processEvents();
        }

        QCOMPARE(pane->text(), result);
        QCOMPARE(t->characterCount(), result.size());
        QCOMPARE(t->text(0, t->characterCount()), result);
        QCOMPARE(replayed(before, heard()), result);
        QCOMPARE(heardCaret(caretBefore, heard()), t->cursorPosition());
        int at = 0;
        while (at < result.size()) {
            const qsizetype next = result.indexOf(u'\n', at);
            const QString line = result.mid(at, next < 0 ? -1 : next + 1 - at);
            int start = 0;
            int end = 0;
            QCOMPARE(t->textAtOffset(at, QAccessible::LineBoundary, &start, &end), line);
            at += int(line.size());
        }
    }

    // A new text, opened or converted, is read right from its first
    // character, whether the screen reader listened before or came later.
    void readsANewTextAtOnce() {
        const QString next = QStringLiteral("一\r\n二\r\n三");
        for (const bool again : {false, true}) {
            if (again) {
                QAccessible::setActive(false);
                QAccessible::setActive(true);
            }
            memo->setText(next + (again ? QStringLiteral("😀") : QString()));
            QAccessibleTextInterface* t = text();
            QVERIFY(t != nullptr);
            QCOMPARE(t->characterCount(), next.size() + (again ? 2 : 0));
            int start = 0;
            int end = 0;
            QCOMPARE(t->textAtOffset(3, QAccessible::LineBoundary, &start, &end),
                     QStringLiteral("二\r\n"));
        }
    }
};

Q_IMPORT_PLUGIN(ListeningBridgePlugin)

int main(int argc, char** argv) {
    return runWindowTest<PaneAccessibilityTest>(argc, argv);
}

#include "pane_accessibility_test.moc"
