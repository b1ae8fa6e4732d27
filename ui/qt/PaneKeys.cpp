#include "ui/qt/PaneKeys.h"

#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>
#include <QKeyEvent>

namespace ui {

using commands::pane_keys::Action;
using commands::pane_keys::Key;
using commands::pane_keys::Modifiers;

namespace {

struct KeyCodes {
    Key key;
    Qt::Key qt;
    int scintilla;
};

constexpr KeyCodes kKeyCodes[] = {
    {Key::Left, Qt::Key_Left, QsciScintillaBase::SCK_LEFT},
    {Key::Right, Qt::Key_Right, QsciScintillaBase::SCK_RIGHT},
    {Key::Up, Qt::Key_Up, QsciScintillaBase::SCK_UP},
    {Key::Down, Qt::Key_Down, QsciScintillaBase::SCK_DOWN},
    {Key::Home, Qt::Key_Home, QsciScintillaBase::SCK_HOME},
    {Key::End, Qt::Key_End, QsciScintillaBase::SCK_END},
    {Key::PageUp, Qt::Key_PageUp, QsciScintillaBase::SCK_PRIOR},
    {Key::PageDown, Qt::Key_PageDown, QsciScintillaBase::SCK_NEXT},
    {Key::Backspace, Qt::Key_Backspace, QsciScintillaBase::SCK_BACK},
    {Key::Delete, Qt::Key_Delete, QsciScintillaBase::SCK_DELETE},
    {Key::Insert, Qt::Key_Insert, QsciScintillaBase::SCK_INSERT},
    {Key::Return, Qt::Key_Return, QsciScintillaBase::SCK_RETURN},
    {Key::Tab, Qt::Key_Tab, QsciScintillaBase::SCK_TAB},
    {Key::A, Qt::Key_A, 'A'},
    {Key::C, Qt::Key_C, 'C'},
    {Key::V, Qt::Key_V, 'V'},
    {Key::X, Qt::Key_X, 'X'},
    {Key::Y, Qt::Key_Y, 'Y'},
    {Key::Z, Qt::Key_Z, 'Z'},
};

const KeyCodes& CodesOf(Key key) {
    for (const KeyCodes& codes : kKeyCodes) {
        if (codes.key == key) {
            return codes;
        }
    }
    Q_UNREACHABLE();
}

// The editor's command for an action; 0 for one the pane does itself.
int CommandOf(Action action) {
    switch (action) {
        case Action::CharLeft:
            return QsciScintillaBase::SCI_CHARLEFT;
        case Action::CharLeftSelect:
            return QsciScintillaBase::SCI_CHARLEFTEXTEND;
        case Action::CharRight:
            return QsciScintillaBase::SCI_CHARRIGHT;
        case Action::CharRightSelect:
            return QsciScintillaBase::SCI_CHARRIGHTEXTEND;
        case Action::LineUp:
            return QsciScintillaBase::SCI_LINEUP;
        case Action::LineUpSelect:
            return QsciScintillaBase::SCI_LINEUPEXTEND;
        case Action::LineDown:
            return QsciScintillaBase::SCI_LINEDOWN;
        case Action::LineDownSelect:
            return QsciScintillaBase::SCI_LINEDOWNEXTEND;
        case Action::WordLeft:
            return QsciScintillaBase::SCI_WORDLEFT;
        case Action::WordLeftSelect:
            return QsciScintillaBase::SCI_WORDLEFTEXTEND;
        case Action::WordRight:
            return QsciScintillaBase::SCI_WORDRIGHT;
        case Action::WordRightSelect:
            return QsciScintillaBase::SCI_WORDRIGHTEXTEND;
        // The line's very start, as in an edit field, not its first
        // character after blanks as in a code editor.
        case Action::LineStart:
            return QsciScintillaBase::SCI_HOME;
        case Action::LineStartSelect:
            return QsciScintillaBase::SCI_HOMEEXTEND;
        case Action::LineEnd:
            return QsciScintillaBase::SCI_LINEEND;
        case Action::LineEndSelect:
            return QsciScintillaBase::SCI_LINEENDEXTEND;
        case Action::TextStart:
            return QsciScintillaBase::SCI_DOCUMENTSTART;
        case Action::TextStartSelect:
            return QsciScintillaBase::SCI_DOCUMENTSTARTEXTEND;
        case Action::TextEnd:
            return QsciScintillaBase::SCI_DOCUMENTEND;
        case Action::TextEndSelect:
            return QsciScintillaBase::SCI_DOCUMENTENDEXTEND;
        case Action::PageUp:
            return QsciScintillaBase::SCI_PAGEUP;
        case Action::PageUpSelect:
            return QsciScintillaBase::SCI_PAGEUPEXTEND;
        case Action::PageDown:
            return QsciScintillaBase::SCI_PAGEDOWN;
        case Action::PageDownSelect:
            return QsciScintillaBase::SCI_PAGEDOWNEXTEND;
        case Action::DeleteBack:
            return QsciScintillaBase::SCI_DELETEBACK;
        case Action::DeleteForward:
            return QsciScintillaBase::SCI_CLEAR;
        case Action::DeleteWordBack:
            return QsciScintillaBase::SCI_DELWORDLEFT;
        case Action::DeleteWordForward:
            return QsciScintillaBase::SCI_DELWORDRIGHT;
        case Action::NewLine:
            return QsciScintillaBase::SCI_NEWLINE;
        case Action::SelectAll:
            return QsciScintillaBase::SCI_SELECTALL;
        case Action::Copy:
            return QsciScintillaBase::SCI_COPY;
        case Action::Cut:
            return QsciScintillaBase::SCI_CUT;
        case Action::Paste:
            return QsciScintillaBase::SCI_PASTE;
        case Action::Undo:
            return QsciScintillaBase::SCI_UNDO;
        case Action::Redo:
            return QsciScintillaBase::SCI_REDO;
        case Action::FocusNext:
        case Action::FocusPrevious:
            return 0;
    }
    return 0;
}

}  // namespace

Qt::Key QtKeyOf(Key key) {
    return CodesOf(key).qt;
}

Qt::KeyboardModifiers QtModifiersOf(Modifiers modifiers) {
    Qt::KeyboardModifiers qt;
    qt.setFlag(Qt::ShiftModifier, (modifiers & commands::pane_keys::kShift) != 0);
    qt.setFlag(Qt::ControlModifier, (modifiers & commands::pane_keys::kCtrl) != 0);
    return qt;
}

std::optional<Action> PaneActionOf(const QKeyEvent& event) {
    const Qt::KeyboardModifiers qt = event.modifiers() & ~Qt::KeypadModifier;
    if (qt & ~(Qt::ShiftModifier | Qt::ControlModifier)) {
        return std::nullopt;
    }
    Modifiers modifiers = (qt & Qt::ShiftModifier) ? commands::pane_keys::kShift : 0;
    modifiers |= (qt & Qt::ControlModifier) ? commands::pane_keys::kCtrl : 0;
    int pressed = event.key();
    // Shift+Tab comes as a key of its own; Enter is the keypad's Return.
    if (pressed == Qt::Key_Backtab) {
        pressed = Qt::Key_Tab;
        modifiers |= commands::pane_keys::kShift;
    } else if (pressed == Qt::Key_Enter) {
        pressed = Qt::Key_Return;
    }
    for (const KeyCodes& codes : kKeyCodes) {
        if (codes.qt == pressed) {
            return commands::pane_keys::ActionOf(codes.key, modifiers);
        }
    }
    return std::nullopt;
}

void BindPaneKeys(QsciScintilla& editor) {
    // The command set answers which keys the editor claims ahead of the
    // window's shortcuts, so it must know of none; Scintilla's own map also
    // binds keys the set does not name.
    editor.standardCommands()->clearKeys();
    editor.standardCommands()->clearAlternateKeys();
    editor.SendScintilla(QsciScintillaBase::SCI_CLEARALLCMDKEYS);
    for (const commands::pane_keys::Binding& b : commands::pane_keys::kBindings) {
        const int command = CommandOf(b.action);
        if (command == 0) {
            continue;
        }
        int modifiers =
            (b.modifiers & commands::pane_keys::kShift) ? QsciScintillaBase::SCMOD_SHIFT : 0;
        modifiers |= (b.modifiers & commands::pane_keys::kCtrl) ? QsciScintillaBase::SCMOD_CTRL : 0;
        const auto definition =
            static_cast<unsigned long>(CodesOf(b.key).scintilla | (modifiers << 16));
        editor.SendScintilla(QsciScintillaBase::SCI_ASSIGNCMDKEY, definition,
                             static_cast<long>(command));
    }
}

}  // namespace ui
