/*
 * Translates between Qt's key events and the key, modifier and action types of
 * commands::pane_keys, with one table serving both directions. PaneActionOf reduces an event to a
 * table key plus Shift and Ctrl, then lets ActionOf choose the action. PaneEditor asks it both
 * when claiming a key ahead of the window's shortcuts and when handling the press, so the two
 * agree. BindPaneKeys replaces the editor's own bindings.
 */
#include "ui/qt/PaneKeys.h"

#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>
#include <QKeyEvent>

#include "ui/scintilla/PaneBindings.h"

namespace ui {

using commands::pane_keys::Action;
using commands::pane_keys::Key;
using commands::pane_keys::Modifiers;

namespace {

struct KeyCodes {
    Key key;
    Qt::Key qt;
};

// A Qt key without a row here yields no action in PaneActionOf, and a Key without one must not
// reach CodesOf.
constexpr KeyCodes kKeyCodes[] = {
    {Key::Left, Qt::Key_Left},
    {Key::Right, Qt::Key_Right},
    {Key::Up, Qt::Key_Up},
    {Key::Down, Qt::Key_Down},
    {Key::Home, Qt::Key_Home},
    {Key::End, Qt::Key_End},
    {Key::PageUp, Qt::Key_PageUp},
    {Key::PageDown, Qt::Key_PageDown},
    {Key::Backspace, Qt::Key_Backspace},
    {Key::Delete, Qt::Key_Delete},
    {Key::Insert, Qt::Key_Insert},
    {Key::Return, Qt::Key_Return},
    {Key::Tab, Qt::Key_Tab},
    {Key::A, Qt::Key_A},
    {Key::C, Qt::Key_C},
    {Key::V, Qt::Key_V},
    {Key::X, Qt::Key_X},
    {Key::Y, Qt::Key_Y},
    {Key::Z, Qt::Key_Z},
};

const KeyCodes& CodesOf(Key key) {
    for (const KeyCodes& codes : kKeyCodes) {
        if (codes.key == key) {
            return codes;
        }
    }
    // Reaching this is undefined behaviour, so a Key passed to QtKeyOf needs its row in the table.
    Q_UNREACHABLE();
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
    // Alt or Meta rules out an action, so AltGr reported as Ctrl+Alt can still type.
    if (qt & ~(Qt::ShiftModifier | Qt::ControlModifier)) {
        return std::nullopt;
    }
    Modifiers modifiers = (qt & Qt::ShiftModifier) ? commands::pane_keys::kShift : 0;
    modifiers |= (qt & Qt::ControlModifier) ? commands::pane_keys::kCtrl : 0;
    int pressed = event.key();
    // Shift+Tab comes as a key of its own; Enter is the keypad's Return.
    if (pressed == Qt::Key_Backtab) {
        pressed = Qt::Key_Tab;
        // Shift may be set already; either way Key_Backtab ends as Tab with kShift.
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
    // These go to Scintilla as messages, so the command set still knows of no keys.
    scintilla_pane::BindPaneKeys(
        [&editor](scintilla_pane::Message message, unsigned long wParam, long lParam) {
            editor.SendScintilla(static_cast<unsigned int>(message), wParam, lParam);
        });
}

}  // namespace ui
