/*
 * Translates the shared table of pane keys into the key map of the Scintilla editor component.
 * BindPaneKeys() empties the map, then takes each table entry, finds the command for its action
 * with CommandOf() and the code for its key with KeyCodeOf(), and sends one assignment. Both
 * lookups are plain switches that can run at compile time and give 0 for a value they have no case
 * for. A command of 0 makes the loop skip the entry, so that key stays without a command in the
 * component.
 */
#pragma once

#include <iterator>

#include "ui/commands/PaneKeys.h"

// A pane's keys in the editor component's terms, for the panes of both
// windows, which are the same component: its key codes and commands are
// numbers of its public interface, the same in every build of it.

namespace scintilla_pane {

// The messages, key codes and modifiers, named as the component's C++
// interface names them.
enum class Message : int {
    Redo = 2011,
    SelectAll = 2013,
    // Takes the packed key and modifiers as wParam and the command's message number as lParam. The
    // commands are themselves messages, which is why they share this enum.
    AssignCmdKey = 2070,
    ClearAllCmdKeys = 2072,
    Undo = 2176,
    Cut = 2177,
    Copy = 2178,
    Paste = 2179,
    // Deletes the selection, or the character after the caret when nothing is selected.
    Clear = 2180,
    LineDown = 2300,
    // The Extend forms move the caret like their plain partners but stretch the selection along
    // with it.
    LineDownExtend = 2301,
    LineUp = 2302,
    LineUpExtend = 2303,
    CharLeft = 2304,
    CharLeftExtend = 2305,
    CharRight = 2306,
    CharRightExtend = 2307,
    WordLeft = 2308,
    WordLeftExtend = 2309,
    WordRight = 2310,
    WordRightExtend = 2311,
    Home = 2312,
    HomeExtend = 2313,
    LineEnd = 2314,
    LineEndExtend = 2315,
    DocumentStart = 2316,
    DocumentStartExtend = 2317,
    DocumentEnd = 2318,
    DocumentEndExtend = 2319,
    PageUp = 2320,
    PageUpExtend = 2321,
    PageDown = 2322,
    PageDownExtend = 2323,
    DeleteBack = 2326,
    NewLine = 2329,
    DelWordLeft = 2335,
    DelWordRight = 2336,
};

// Keys without a character are numbered from 300 up; Back, Tab and Return keep their ASCII control
// codes. Prior and Next are Page Up and Page Down.
enum class Keys : int {
    Down = 300,
    Up = 301,
    Left = 302,
    Right = 303,
    Home = 304,
    End = 305,
    Prior = 306,
    Next = 307,
    Delete = 308,
    Insert = 309,
    Back = 8,
    Tab = 9,
    Return = 13,
};

// Bits that combine: Ctrl and Shift together are 3.
inline constexpr int kShiftModifier = 1;
inline constexpr int kCtrlModifier = 2;

// The switch has no default, so a compiler that warns of unhandled enumerators can point out a key
// added to the table but not here. Such a key would reach the return of 0 at the end.
constexpr int KeyCodeOf(commands::pane_keys::Key key) {
    using commands::pane_keys::Key;
    switch (key) {
        case Key::Left:
            return static_cast<int>(Keys::Left);
        case Key::Right:
            return static_cast<int>(Keys::Right);
        case Key::Up:
            return static_cast<int>(Keys::Up);
        case Key::Down:
            return static_cast<int>(Keys::Down);
        case Key::Home:
            return static_cast<int>(Keys::Home);
        case Key::End:
            return static_cast<int>(Keys::End);
        case Key::PageUp:
            return static_cast<int>(Keys::Prior);
        case Key::PageDown:
            return static_cast<int>(Keys::Next);
        case Key::Backspace:
            return static_cast<int>(Keys::Back);
        case Key::Delete:
            return static_cast<int>(Keys::Delete);
        case Key::Insert:
            return static_cast<int>(Keys::Insert);
        case Key::Return:
            return static_cast<int>(Keys::Return);
        case Key::Tab:
            return static_cast<int>(Keys::Tab);
        case Key::A:
            // A letter key goes by the code of its capital, 65 for A, whether or not Shift is
            // held; Shift is told by the modifier bits alone.
            return 'A';
        case Key::C:
            return 'C';
        case Key::V:
            return 'V';
        case Key::X:
            return 'X';
        case Key::Y:
            return 'Y';
        case Key::Z:
            return 'Z';
    }
    return 0;
}

// The component's command for an action, as a message's number; 0 for one the pane does itself.
constexpr int CommandOf(commands::pane_keys::Action action) {
    using commands::pane_keys::Action;
    switch (action) {
        case Action::CharLeft:
            return static_cast<int>(Message::CharLeft);
        case Action::CharLeftSelect:
            return static_cast<int>(Message::CharLeftExtend);
        case Action::CharRight:
            return static_cast<int>(Message::CharRight);
        case Action::CharRightSelect:
            return static_cast<int>(Message::CharRightExtend);
        case Action::LineUp:
            return static_cast<int>(Message::LineUp);
        case Action::LineUpSelect:
            return static_cast<int>(Message::LineUpExtend);
        case Action::LineDown:
            return static_cast<int>(Message::LineDown);
        case Action::LineDownSelect:
            return static_cast<int>(Message::LineDownExtend);
        case Action::WordLeft:
            return static_cast<int>(Message::WordLeft);
        case Action::WordLeftSelect:
            return static_cast<int>(Message::WordLeftExtend);
        case Action::WordRight:
            return static_cast<int>(Message::WordRight);
        case Action::WordRightSelect:
            return static_cast<int>(Message::WordRightExtend);
        // The line's very start, as in an edit field, not its first
        // character after blanks as in a code editor.
        case Action::LineStart:
            return static_cast<int>(Message::Home);
        case Action::LineStartSelect:
            return static_cast<int>(Message::HomeExtend);
        case Action::LineEnd:
            return static_cast<int>(Message::LineEnd);
        case Action::LineEndSelect:
            return static_cast<int>(Message::LineEndExtend);
        case Action::TextStart:
            return static_cast<int>(Message::DocumentStart);
        case Action::TextStartSelect:
            return static_cast<int>(Message::DocumentStartExtend);
        case Action::TextEnd:
            return static_cast<int>(Message::DocumentEnd);
        case Action::TextEndSelect:
            return static_cast<int>(Message::DocumentEndExtend);
        case Action::PageUp:
            return static_cast<int>(Message::PageUp);
        case Action::PageUpSelect:
            return static_cast<int>(Message::PageUpExtend);
        case Action::PageDown:
            return static_cast<int>(Message::PageDown);
        case Action::PageDownSelect:
            return static_cast<int>(Message::PageDownExtend);
        case Action::DeleteBack:
            return static_cast<int>(Message::DeleteBack);
        case Action::DeleteForward:
            // Clear rather than a message with delete in its name: with nothing selected it
            // removes the character ahead of the caret.
            return static_cast<int>(Message::Clear);
        case Action::DeleteWordBack:
            return static_cast<int>(Message::DelWordLeft);
        case Action::DeleteWordForward:
            return static_cast<int>(Message::DelWordRight);
        case Action::NewLine:
            return static_cast<int>(Message::NewLine);
        case Action::SelectAll:
            return static_cast<int>(Message::SelectAll);
        case Action::Copy:
            return static_cast<int>(Message::Copy);
        case Action::Cut:
            return static_cast<int>(Message::Cut);
        case Action::Paste:
            return static_cast<int>(Message::Paste);
        case Action::Undo:
            return static_cast<int>(Message::Undo);
        case Action::Redo:
            return static_cast<int>(Message::Redo);
        // Listed, though they give the same 0 as the fallthrough, so that the switch names every
        // case it means to leave out.
        case Action::FocusNext:
        case Action::FocusPrevious:
            return 0;
    }
    return 0;
}

// Leaves the component's key map holding the table's keys and no others:
// `send(message, wParam, lParam)` reaches the pane's component, the message
// a Message.
template <typename Send>
void BindPaneKeys(Send&& send) {
    // Must come first: it drops the component's default keys, which would otherwise stay active
    // wherever the table has no entry, and sent later it would wipe the assignments made below.
    send(Message::ClearAllCmdKeys, 0, 0);
    for (const commands::pane_keys::Binding& b : commands::pane_keys::kBindings) {
        const int command = CommandOf(b.action);
        if (command == 0) {
            continue;
        }
        // The table's modifier flags are translated one by one, so their values need not equal the
        // component's.
        int modifiers = (b.modifiers & commands::pane_keys::kShift) ? kShiftModifier : 0;
        modifiers |= (b.modifiers & commands::pane_keys::kCtrl) ? kCtrlModifier : 0;
        // The key sits in the low 16 bits and the modifiers above it, so the two cannot overlap.
        // Ctrl+Z bound to Undo would send 90 | (2 << 16) = 131162 with command 2176;
        // Ctrl+Shift+Home bound to TextStartSelect would send 304 | (3 << 16) = 196912 with 2317.
        send(Message::AssignCmdKey,
             static_cast<unsigned long>(KeyCodeOf(b.key) | (modifiers << 16)),
             static_cast<long>(command));
    }
}

}  // namespace scintilla_pane
