/*
 * Drives the real form's text panes with keys, the wheel and the focus, and checks what they leave
 * behind. The two tests that go through the keys call prepare to put a known text, selection,
 * focus and clipboard in Memo1, press one key, and compare the State read by stateOf with an
 * expected one. For a key in the pane's table that expectation is built from effectOf; for other
 * keys it is the State read just before the press. The remaining tests cover shortcuts, scrolling
 * after a new text, the wheel, and selection colours read back from pixels by drawnColour. init
 * makes a new form for each test, so nothing carries over between tests, but within one test
 * prepare has to run again before each press.
 */
#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTest>
#include <QTextBlock>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "WindowActivation.h"
#include "WindowTestMain.h"
#include "ui/commands/PaneKeys.h"
#include "ui/qt/MainF.h"
#include "ui/qt/PaneKeys.h"
#include "ui/qt/TButton.h"
#include "ui/qt/TMemo.h"
#include "ui/qt/TRadioGroup.h"

using namespace ui;
using commands::pane_keys::Action;

namespace {

// The cast is not checked at run time: it relies on the pane's editor being a QsciScintilla.
QsciScintilla* editorOf(const TMemo* memo) {
    return static_cast<QsciScintilla*>(memo->editor());
}

// Passes wParam only and leaves lParam at 0; a message that needs a non-zero lParam has to call
// SendScintilla itself, as paneSelection does.
long send(QsciScintilla* editor, unsigned int message, unsigned long wParam = 0) {
    return editor->SendScintilla(message, wParam);
}

// Lines "ab cd", "ab cd" and "ab": positions 0-5, 7-12 and 14-16; alike, so
// that a line up or down keeps the column in any font.
const QString kText = QStringLiteral("ab cd\r\nab cd\r\nab");

// What a pane's state is made of, as far as a key can change it.
struct State {
    QString text;
    // Anchor and caret are editor positions, which count bytes; kText is plain ASCII, so here they
    // equal character offsets.
    long anchor;
    long caret;
    QString clipboard;
    QWidget* focus;
    long zoom;
    long overtype;
    long selections;
    long selectionMode;
    long firstLine;
    long xOffset;

    // Compares member by member, the focus by pointer, so a field added to State is checked by the
    // key tests at once and must then be filled in stateOf and in the expected State as well.
    friend bool operator==(const State&, const State&) = default;
};

QString describe(const State& s) {
    // Each arg() fills the lowest-numbered marker still left, so the calls must stay in the order
    // of the markers. Line breaks are shown as "|" to keep a failure message on one line.
    return QStringLiteral(
               "text \"%1\", selection %2-%3, clipboard \"%4\", focus %5, zoom %6, "
               "overtype %7, selections %8 mode %9, top %10, x %11")
        .arg(QString(s.text).replace("\r\n", "|"))
        .arg(s.anchor)
        .arg(s.caret)
        .arg(s.clipboard)
        .arg(s.focus ? s.focus->accessibleName() : QStringLiteral("none"))
        .arg(s.zoom)
        .arg(s.overtype)
        .arg(s.selections)
        .arg(s.selectionMode)
        .arg(s.firstLine)
        .arg(s.xOffset);
}

// How a key's effect is set up and what it leaves, from kText.
enum class Before { Nothing, TypedX, TypedXAndUndone };
// anchor, caret and before say how to start; the other members say what must be there after the
// key. The defaults stand for "unchanged": a caret at 8, between "a" and "b" of the second line,
// the text kText and the clipboard that prepare sets. An action therefore names just what differs,
// in the order of declaration, as designated initializers require.
struct Effect {
    long anchor = 8;
    long caret = 8;
    Before before = Before::Nothing;
    QString text = kText;
    long anchorAfter;
    long caretAfter;
    QString clipboard = QStringLiteral("XY");
};

// A plain move: anchor and caret end together, so no selection is left.
Effect moves(long to) {
    return {.anchorAfter = to, .caretAfter = to};
}

// The anchor stays at 8, where the default start puts it, and the caret alone moves: selects(10)
// expects 8-10 to be selected.
Effect selects(long to) {
    return {.anchorAfter = 8, .caretAfter = to};
}

// `from` is where the caret starts, `caret` where it ends in the changed text; no selection before
// or after.
Effect edits(QString text, long caret, long from = 8) {
    return {.anchor = from,
            .caret = from,
            .text = std::move(text),
            .anchorAfter = caret,
            .caretAfter = caret};
}

// Written out for each action, apart from the table: a change of the
// table's keys or of what they run shows here.
Effect effectOf(Action action) {
    // Positions follow from a start at 8, column 1 of the second line, which spans 7-12. One line
    // up is 0 + 1 = 1, one line down 14 + 1 = 15; a word right is 10, the start of "cd"; the
    // line's end is 12, in front of its CR LF.
    switch (action) {
        case Action::CharLeft:
            return moves(7);
        case Action::CharLeftSelect:
            return selects(7);
        case Action::CharRight:
            return moves(9);
        case Action::CharRightSelect:
            return selects(9);
        case Action::LineUp:
            return moves(1);
        case Action::LineUpSelect:
            return selects(1);
        case Action::LineDown:
            return moves(15);
        case Action::LineDownSelect:
            return selects(15);
        case Action::WordLeft:
            return moves(7);
        case Action::WordLeftSelect:
            return selects(7);
        case Action::WordRight:
            return moves(10);
        case Action::WordRightSelect:
            return selects(10);
        case Action::LineStart:
            return moves(7);
        case Action::LineStartSelect:
            return selects(7);
        case Action::LineEnd:
            return moves(12);
        case Action::LineEndSelect:
            return selects(12);
        case Action::TextStart:
            return moves(0);
        case Action::TextStartSelect:
            return selects(0);
        case Action::TextEnd:
            return moves(16);
        case Action::TextEndSelect:
            return selects(16);
        // The whole text fits in the pane: a page up goes to the first line,
        // a page down to the text's end.
        case Action::PageUp:
            return moves(1);
        case Action::PageUpSelect:
            return selects(1);
        case Action::PageDown:
            // 16 and not 15: the column that LineDown keeps is not kept here.
            return moves(16);
        case Action::PageDownSelect:
            return selects(16);
        case Action::DeleteBack:
            // The "a" at 7 goes, so the caret steps back to 7; in the next case the "b" at 8 goes
            // and the caret stays.
            return edits(QStringLiteral("ab cd\r\nb cd\r\nab"), 7);
        case Action::DeleteForward:
            return edits(QStringLiteral("ab cd\r\na cd\r\nab"), 8);
        case Action::DeleteWordBack:
            // Starting at 10, this takes "ab " (7-9) away; DeleteWordForward takes the same three
            // characters from 7, its trailing space included, so both leave the same text and
            // caret.
            return edits(QStringLiteral("ab cd\r\ncd\r\nab"), 7, 10);
        case Action::DeleteWordForward:
            return edits(QStringLiteral("ab cd\r\ncd\r\nab"), 7, 7);
        case Action::NewLine:
            // The break goes in as CR LF, two positions: 8 + 2 = 10.
            return edits(QStringLiteral("ab cd\r\na\r\nb cd\r\nab"), 10);
        case Action::SelectAll:
            // The caret ends at the start of the text and the anchor at its end, the reverse of
            // selecting with TextEndSelect.
            return {.anchorAfter = 16, .caretAfter = 0};
        case Action::Copy:
            // Starts with "ab" at 7-9 selected, since without a selection the clipboard would have
            // nothing to show; copying keeps the selection.
            return {.anchor = 7, .caret = 9, .anchorAfter = 7, .caretAfter = 9, .clipboard = "ab"};
        case Action::Cut:
            return {.anchor = 7,
                    .caret = 9,
                    .text = QStringLiteral("ab cd\r\n cd\r\nab"),
                    .anchorAfter = 7,
                    .caretAfter = 7,
                    .clipboard = "ab"};
        case Action::Paste:
            // "XY" is the clipboard text set by prepare; two characters put in at 8 leave the
            // caret at 10.
            return edits(QStringLiteral("ab cd\r\naXYb cd\r\nab"), 10);
        case Action::Undo:
            // The typed "x" is taken back, so the text is the default kText again and the caret
            // returns from 9 to 8.
            return {.before = Before::TypedX, .anchorAfter = 8, .caretAfter = 8};
        case Action::Redo:
            return {.before = Before::TypedXAndUndone,
                    .text = QStringLiteral("ab cd\r\naxb cd\r\nab"),
                    .anchorAfter = 9,
                    .caretAfter = 9};
        case Action::FocusNext:
        case Action::FocusPrevious:
            // Nothing in the pane itself changes; where the focus must go is worked out in the
            // test, which has the form's widgets.
            return moves(8);
    }
    // Reached only by an action without a case above. Both after-positions are then 0, so its key
    // would be expected to leave kText with the caret at the start.
    return {};
}

// Gives a readable name such as "Ctrl+Shift+L" for failure messages; the tests loop over keys, so
// the name is what tells which one failed.
QString nameOf(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    return QKeySequence(QKeyCombination(modifiers, key)).toString();
}

// The colour most of `area` of `widget` is drawn in.
QColor drawnColour(QWidget* widget, const QRect& area) {
    // Counts the pixels of each colour and takes the largest count, so a few stray pixels of a
    // caret or an edge do not matter. `area` must cover at least one pixel of the widget, or there
    // is no count to pick from.
    const QImage image = widget->grab(area).toImage();
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    auto most = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        // The strict comparison keeps the earlier entry on a tie, which is the lower colour value
        // in the map's order.
        most = it->second > most->second ? it : most;
    }
    return QColor(most->first);
}

}  // namespace

class PaneTest : public QObject {
    Q_OBJECT

  private:
    // Owns the form and, through it, the panes and editors the tests point to; those pointers end
    // with cleanup.
    std::unique_ptr<TForm1> form;

    // The values are given by position and must follow the order of State's members. The text is
    // read from Memo1 and the rest from `editor`, so `editor` has to be Memo1's.
    State stateOf(QsciScintilla* editor) {
        return {form->Memo1->text(),
                send(editor, QsciScintillaBase::SCI_GETANCHOR),
                send(editor, QsciScintillaBase::SCI_GETCURRENTPOS),
                QApplication::clipboard()->text(),
                QApplication::focusWidget(),
                send(editor, QsciScintillaBase::SCI_GETZOOM),
                send(editor, QsciScintillaBase::SCI_GETOVERTYPE),
                send(editor, QsciScintillaBase::SCI_GETSELECTIONS),
                send(editor, QsciScintillaBase::SCI_GETSELECTIONMODE),
                send(editor, QsciScintillaBase::SCI_GETFIRSTVISIBLELINE),
                send(editor, QsciScintillaBase::SCI_GETXOFFSET)};
    }

    // The source pane holding kText, focused, with the clipboard "XY".
    QsciScintilla* prepare(long anchor, long caret) {
        // `caret` must be at least 1, because the caret is first put one position before it.
        QsciScintilla* editor = editorOf(form->Memo1);
        form->Memo1->setText(kText);
        // The key pressed before may have moved the focus to another widget, so it is taken back
        // for each press.
        editor->setFocus();
        // The caret moved there as by a key: the column a line up or down keeps
        // is the caret's.
        send(editor, QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(caret - 1));
        send(editor, QsciScintillaBase::SCI_CHARRIGHT);
        // Set last, because moving the caret drops the selection. For anchor 7 and caret 9: go to
        // 8, step right to 9, then the anchor at 7 selects "ab".
        send(editor, QsciScintillaBase::SCI_SETANCHOR, static_cast<unsigned long>(anchor));
        QApplication::clipboard()->setText(QStringLiteral("XY"));
        return editor;
    }

  private slots:
    // Qt Test runs this before each test function and cleanup after it; a failed check here keeps
    // that test function from running.
    void init() {
        form = std::make_unique<TForm1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    // Every key of the table, pressed in the real pane, does what a plain
    // edit field does with it.
    void eachKeyOfThePaneDoesWhatAnEditFieldDoes() {
        // Qt gives a widget the keyboard focus only in an active window, and the expected State
        // below includes the focus.
        QWAIT_ACTIVE_OR_SKIP(form.get());
        for (const commands::pane_keys::Binding& b : commands::pane_keys::kBindings) {
            const Qt::Key key = QtKeyOf(b.key);
            const Qt::KeyboardModifiers modifiers = QtModifiersOf(b.modifiers);
            const QString name = nameOf(key, modifiers);
            const Effect effect = effectOf(b.action);
            QsciScintilla* editor = prepare(effect.anchor, effect.caret);
            // Typing "x" at 8 gives "axb cd" with the caret at 9. Undoing it goes through the
            // editor and not through a key, so the check of Redo does not hang on the key for
            // Undo.
            if (effect.before != Before::Nothing) {
                QTest::keyClicks(editor, QStringLiteral("x"));
                if (effect.before == Before::TypedXAndUndone) {
                    editor->undo();
                }
            }
            QTest::keyClick(editor, key, modifiers);
            QWidget* focus = b.action == Action::FocusNext ? form->Memo2->editor()
                             : b.action == Action::FocusPrevious
                                 ? static_cast<QWidget*>(form->Button2)
                                 : editor;
            // After the focus come zoom 0, overtype off, one selection, of the ordinary stream
            // kind (mode 0), and no scrolling down or sideways.
            const State expected{effect.text,
                                 effect.anchorAfter,
                                 effect.caretAfter,
                                 effect.clipboard,
                                 focus,
                                 0,
                                 0,
                                 1,
                                 0,
                                 0,
                                 0};
            const State got = stateOf(editor);
            // A failed check leaves the test function, so the first key that differs ends the
            // loop.
            QVERIFY2(got == expected, qPrintable(name + QStringLiteral(": ") + describe(got)));
        }
    }

    // Any other key, with any modifiers, changes nothing: no editor command
    // of the lines, the overtype, the zoom or the selection's kind.
    void keysOutsideThePanesTableDoNothing() {
        QWAIT_ACTIVE_OR_SKIP(form.get());
        std::vector<Qt::Key> typing;
        // Qt's key codes for printable characters equal their ASCII codes, so 0x20 to 0x7E can be
        // counted through. Without the 26 small letters that makes 69 keys, each pressed with the
        // four modifier sets of withCtrl.
        for (int k = Qt::Key_Space; k <= Qt::Key_AsciiTilde; ++k) {
            // Keys are named by capitals only.
            if (k < 'a' || k > 'z') {
                typing.push_back(Qt::Key(k));
            }
        }
        std::vector<Qt::Key> others = {
            Qt::Key_Escape,   Qt::Key_Tab,    Qt::Key_Backtab, Qt::Key_Backspace, Qt::Key_Return,
            Qt::Key_Enter,    Qt::Key_Insert, Qt::Key_Delete,  Qt::Key_Home,      Qt::Key_End,
            Qt::Key_Left,     Qt::Key_Up,     Qt::Key_Right,   Qt::Key_Down,      Qt::Key_PageUp,
            Qt::Key_PageDown, Qt::Key_Menu,
        };
        // Adds F1 to F12 to the 17 keys above: 29 keys with nine modifier sets, 261 combinations
        // before press leaves some out.
        for (int k = Qt::Key_F1; k <= Qt::Key_F12; ++k) {
            others.push_back(Qt::Key(k));
        }
        const Qt::KeyboardModifiers all[] = {
            Qt::NoModifier,
            Qt::ShiftModifier,
            Qt::ControlModifier,
            Qt::ControlModifier | Qt::ShiftModifier,
            Qt::AltModifier,
            Qt::AltModifier | Qt::ShiftModifier,
            Qt::ControlModifier | Qt::AltModifier,
            Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier,
            Qt::MetaModifier,
        };
        // Typing keys type, except with Ctrl; the keypad's zoom keys too.
        const Qt::KeyboardModifiers withCtrl[] = {
            Qt::ControlModifier,
            Qt::ControlModifier | Qt::ShiftModifier,
            Qt::ControlModifier | Qt::KeypadModifier,
            Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier,
        };
        const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
            // This event is never sent; it serves to ask PaneActionOf whether the pane has an
            // action for the key, in which case the key belongs to the test above.
            QKeyEvent probe(QEvent::KeyPress, key, modifiers);
            // Tab with the Meta key moves the focus as in any Qt form.
            const bool tab = key == Qt::Key_Tab || key == Qt::Key_Backtab;
            // The form's Find keys open its dialog; the test below has them.
            const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
            // The keypad flag is masked out first, so Ctrl+F with that flag is left out like plain
            // Ctrl+F.
            const bool find =
                (key == Qt::Key_F && held == Qt::ControlModifier) ||
                (key == Qt::Key_F3 && (held == Qt::NoModifier || held == Qt::ShiftModifier));
            if (PaneActionOf(probe) || (tab && modifiers == Qt::MetaModifier) || find) {
                return;
            }
            QsciScintilla* editor = prepare(8, 8);
            // Read after prepare and not written out as numbers: the check is that the key changes
            // nothing, whatever the state was.
            const State before = stateOf(editor);
            QTest::keyClick(editor, key, modifiers);
            const State after = stateOf(editor);
            QVERIFY2(after == before,
                     qPrintable(nameOf(key, modifiers) + QStringLiteral(": ") + describe(after)));
        };
        for (const Qt::Key key : others) {
            for (const Qt::KeyboardModifiers modifiers : all) {
                press(key, modifiers);
                // A failed check inside press returns from the lambda alone, so the loops have to
                // ask for the failure themselves; otherwise they would go on and report key after
                // key.
                if (QTest::currentTestFailed()) {
                    return;
                }
            }
        }
        for (const Qt::Key key : typing) {
            for (const Qt::KeyboardModifiers modifiers : withCtrl) {
                press(key, modifiers);
                if (QTest::currentTestFailed()) {
                    return;
                }
            }
        }
    }

    // Keys the pane leaves alone reach the form's shortcuts while the pane
    // has the focus; its own keys stay its own.
    void keysThePaneLeavesReachTheFormsShortcuts() {
        QWAIT_ACTIVE_OR_SKIP(form.get());
        // Ctrl+F and F3 are the form's own Find keys (find_test drives them).
        const QKeyCombination keys[] = {
            Qt::ControlModifier | Qt::Key_D,
            Qt::ControlModifier | Qt::Key_T,
            Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_L,
            Qt::ControlModifier | Qt::Key_C,
        };
        for (const QKeyCombination& combination : keys) {
            const QString name = QKeySequence(combination).toString();
            // Lives for one round of the loop, so the shortcuts of earlier rounds are gone when
            // the next key is pressed.
            QShortcut shortcut(QKeySequence(combination), form.get());
            int activated = 0;
            connect(&shortcut, &QShortcut::activated, [&activated] { ++activated; });
            // Selects "ab", so that a copy by the pane shows: the clipboard turns from "XY" to
            // "ab".
            QsciScintilla* editor = prepare(7, 9);
            QTest::keyClick(editor, combination.key(), combination.keyboardModifiers());
            // Ctrl+C is given to a form shortcut as well, but the pane must win: no activation and
            // "ab" copied. The other three must activate once and leave "XY".
            const bool own = combination.key() == Qt::Key_C;
            QVERIFY2(activated == (own ? 0 : 1), qPrintable(name));
            QVERIFY2(QApplication::clipboard()->text() == (own ? "ab" : "XY"), qPrintable(name));
        }
    }

    // A new text, opened or converted, shows from its top-left, and the pane
    // scrolls as far as its own lines need: as far as in a pane that never
    // held the long lines before.
    void aNewTextStartsTopLeftWithItsOwnScrollWidth() {
        // 200 entries of two lines each under a header: tall enough to scroll down by hundreds of
        // lines, and with 2000 wide letters in every other line, far wider than the pane.
        QString longList = QStringLiteral("#EXTM3U\r\n");
        for (int i = 0; i < 200; ++i) {
            longList += QStringLiteral("#EXTINF:-1,") + QString(2000, QChar(u'W')) +
                        QStringLiteral("\r\nhttp://a/%1\r\n").arg(i);
        }
        const QString shortList = QStringLiteral("#EXTM3U\r\n#EXTINF:-1,A\r\nhttp://a/1\r\n");
        // Shows the short list alone and serves as the measure: the scroll width depends on the
        // font, so no fixed number could be expected.
        TForm1 fresh;
        fresh.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fresh));

        // Puts the source in Memo1, picks the first radio button and presses Button1; the checks
        // below count on Memo2 being filled by this.
        const auto convert = [](TForm1& f, const QString& source) {
            f.Memo1->setText(source);
            f.RadioGroup1->item(0)->click();
            QTest::mouseClick(f.Button1, Qt::LeftButton);
        };
        // Paints at once and then lets pending events run before reading the range. One call may
        // still come too early, which is why its callers repeat it through the QTRY macros.
        const auto shownRange = [](QsciScintilla* editor) {
            editor->viewport()->repaint();
            QCoreApplication::processEvents();
            return editor->horizontalScrollBar()->maximum();
        };
        convert(*form, longList);
        convert(fresh, shortList);
        for (TMemo* memo : {form->Memo1, form->Memo2}) {
            QsciScintilla* editor = editorOf(memo);
            // The editor widens its range a moment after it paints.
            QTRY_VERIFY(shownRange(editor) > 10'000);
            // Moves both panes far right and down first; without this the checks for 0 after the
            // second conversion would hold even if nothing were reset.
            editor->horizontalScrollBar()->setValue(editor->horizontalScrollBar()->maximum());
            send(editor, QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 300);
            QVERIFY(send(editor, QsciScintillaBase::SCI_GETXOFFSET) > 10'000);
            QVERIFY(send(editor, QsciScintillaBase::SCI_GETFIRSTVISIBLELINE) > 100);
        }
        convert(*form, shortList);
        for (const auto& [memo, same] :
             {std::pair{form->Memo1, fresh.Memo1}, std::pair{form->Memo2, fresh.Memo2}}) {
            QsciScintilla* editor = editorOf(memo);
            QCOMPARE(send(editor, QsciScintillaBase::SCI_GETXOFFSET), 0);
            QCOMPARE(send(editor, QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), 0);
            QCOMPARE(editor->horizontalScrollBar()->value(), 0);
            // Both sides are read again on each try, as either pane may still be settling its
            // range.
            QTRY_COMPARE(shownRange(editor), shownRange(editorOf(same)));
        }
    }

    // The wheel scrolls with Ctrl held as without it, and never zooms.
    void ctrlWheelScrollsAndDoesNotZoom() {
        // 500 lines are meant to be more than the pane shows, so that there is room to scroll.
        QString lines;
        for (int i = 0; i < 500; ++i) {
            lines += QStringLiteral("line %1\r\n").arg(i);
        }
        form->Memo1->setText(lines);
        QsciScintilla* editor = editorOf(form->Memo1);
        for (const Qt::KeyboardModifiers modifiers :
             {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::NoModifier)}) {
            // Back to the top for each round, or the second would pass on the scrolling of the
            // first.
            send(editor, QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 0);
            const QPointF at(10, 10);
            // An angle of -120 is one notch of an ordinary wheel, turned towards the user, which
            // scrolls down; the pixel delta is left empty.
            QWheelEvent wheel(at, editor->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                              Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(editor->viewport(), &wheel);
            QCOMPARE(send(editor, QsciScintillaBase::SCI_GETZOOM), 0);
            QVERIFY(send(editor, QsciScintillaBase::SCI_GETFIRSTVISIBLELINE) > 0);
        }
    }

    // Without the focus, a pane draws its selection as Qt's plain text
    // field does: in the palette's inactive colours, in its active ones
    // again once focused. The palette tells the two apart here, as a
    // desktop's may.
    void selectionWithoutTheFocusLooksAsInAPlainTextField() {
        QPalette palette = form->palette();
        palette.setColor(QPalette::Active, QPalette::Highlight, QColor(0, 0, 200));
        palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(200, 200, 200));
        form->setPalette(palette);
        // Takes the place of Memo2, which is hidden, so that both fields are visible and can be
        // drawn side by side under the same palette. The form is its parent and deletes it.
        auto* plain = new QPlainTextEdit(form.get());
        plain->setGeometry(form->Memo2->geometry());
        plain->show();
        form->Memo2->hide();
        QWAIT_ACTIVE_OR_SKIP(form.get());

        // Selected spaces draw no letters, so the colour found most often is the selection's
        // background.
        const QString spaces(12, u' ');
        QsciScintilla* editor = editorOf(form->Memo1);
        form->Memo1->setText(spaces);
        editor->selectAll();
        plain->setPlainText(spaces);
        plain->selectAll();
        const auto paneSelection = [&] {
            // Measures from position 0 to position 12, the end of the spaces, and stays one pixel
            // inside on each side to keep the edges out: with x0 = 10 and x1 = 70 the area starts
            // at 11 and is 58 wide.
            const int x0 =
                static_cast<int>(send(editor, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0));
            const int x1 = static_cast<int>(
                editor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, 12L));
            const int y = static_cast<int>(
                editor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, 0L));
            const int height = static_cast<int>(send(editor, QsciScintillaBase::SCI_TEXTHEIGHT, 0));
            return drawnColour(editor->viewport(), QRect(x0 + 1, y + 1, x1 - x0 - 2, height - 2));
        };
        const auto plainSelection = [&] {
            // Separate cursors on the document, so that measuring does not disturb the field's own
            // selection.
            QTextCursor start(plain->document());
            QTextCursor end(plain->document());
            end.movePosition(QTextCursor::End);
            const QRect a = plain->cursorRect(start);
            const QRect b = plain->cursorRect(end);
            // Keeps clear of the caret's place at both ends: with a.right() = 5 and b.left() = 65
            // the area starts at 7 and is 56 wide, ending at 62.
            return drawnColour(plain->viewport(), QRect(a.right() + 2, a.top() + 1,
                                                        b.left() - a.right() - 4, a.height() - 2));
        };
        // At most one field has the focus and shows the active blue; with the button focused both
        // are grey. The editor comes again at the end to show that the active colour returns after
        // it was lost.
        const struct {
            QWidget* focus;
            QColor pane;
            QColor plain;
        } cases[] = {
            {editor, QColor(0, 0, 200), QColor(200, 200, 200)},
            {plain, QColor(200, 200, 200), QColor(0, 0, 200)},
            {form->Button1, QColor(200, 200, 200), QColor(200, 200, 200)},
            {editor, QColor(0, 0, 200), QColor(200, 200, 200)},
        };
        for (const auto& c : cases) {
            c.focus->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), c.focus);
            // The plain field is checked first: it is the reference, and shows that the palette
            // set above has reached the form's children.
            QCOMPARE(plainSelection(), c.plain);
            QCOMPARE(paneSelection(), c.pane);
        }
    }
};

int main(int argc, char** argv) {
    return runWindowTest<PaneTest>(argc, argv);
}

#include "pane_test.moc"
