// The bridge below is built into this test as a static plugin.
#define QT_STATICPLUGIN

#include <QAccessible>
#include <QAccessibleBridge>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QtPlugin>

#include <memory>
#include <vector>

#include "WindowTestMain.h"
#include "ui/TMemo.h"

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
