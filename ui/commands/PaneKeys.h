#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>

// The keys a pane answers: those of a plain multi-line edit field, and no
// editor's shortcuts besides. The Qt pane binds these and nothing else (a
// Windows edit field has them of its own), so a key the table does not name,
// Ctrl+F, F3 and Shift+F3 among them, is left to the form.

namespace commands::pane_keys {

enum class Key : std::uint8_t {
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    PageUp,
    PageDown,
    Backspace,
    Delete,
    Insert,
    Return,
    Tab,
    A,
    C,
    V,
    X,
    Y,
    Z,
};

using Modifiers = std::uint8_t;
inline constexpr Modifiers kNone = 0;
inline constexpr Modifiers kShift = 1;
inline constexpr Modifiers kCtrl = 2;

enum class Action : std::uint8_t {
    CharLeft,
    CharLeftSelect,
    CharRight,
    CharRightSelect,
    LineUp,
    LineUpSelect,
    LineDown,
    LineDownSelect,
    WordLeft,
    WordLeftSelect,
    WordRight,
    WordRightSelect,
    LineStart,
    LineStartSelect,
    LineEnd,
    LineEndSelect,
    TextStart,
    TextStartSelect,
    TextEnd,
    TextEndSelect,
    PageUp,
    PageUpSelect,
    PageDown,
    PageDownSelect,
    DeleteBack,
    DeleteForward,
    DeleteWordBack,
    DeleteWordForward,
    NewLine,
    SelectAll,
    Copy,
    Cut,
    Paste,
    Undo,
    Redo,
    // Tab moves the focus through the form's controls, as in a dialog.
    FocusNext,
    FocusPrevious,
};

struct Binding {
    Key key;
    Modifiers modifiers;
    Action action;
};

inline constexpr Binding kBindings[] = {
    {Key::Left, kNone, Action::CharLeft},
    {Key::Left, kShift, Action::CharLeftSelect},
    {Key::Left, kCtrl, Action::WordLeft},
    {Key::Left, kCtrl | kShift, Action::WordLeftSelect},
    {Key::Right, kNone, Action::CharRight},
    {Key::Right, kShift, Action::CharRightSelect},
    {Key::Right, kCtrl, Action::WordRight},
    {Key::Right, kCtrl | kShift, Action::WordRightSelect},
    {Key::Up, kNone, Action::LineUp},
    {Key::Up, kShift, Action::LineUpSelect},
    {Key::Down, kNone, Action::LineDown},
    {Key::Down, kShift, Action::LineDownSelect},
    {Key::Home, kNone, Action::LineStart},
    {Key::Home, kShift, Action::LineStartSelect},
    {Key::Home, kCtrl, Action::TextStart},
    {Key::Home, kCtrl | kShift, Action::TextStartSelect},
    {Key::End, kNone, Action::LineEnd},
    {Key::End, kShift, Action::LineEndSelect},
    {Key::End, kCtrl, Action::TextEnd},
    {Key::End, kCtrl | kShift, Action::TextEndSelect},
    {Key::PageUp, kNone, Action::PageUp},
    {Key::PageUp, kShift, Action::PageUpSelect},
    {Key::PageDown, kNone, Action::PageDown},
    {Key::PageDown, kShift, Action::PageDownSelect},
    // Both systems' edit fields take Shift+Backspace as Backspace and
    // Shift+Return as Return.
    {Key::Backspace, kNone, Action::DeleteBack},
    {Key::Backspace, kShift, Action::DeleteBack},
    {Key::Backspace, kCtrl, Action::DeleteWordBack},
    {Key::Delete, kNone, Action::DeleteForward},
    {Key::Delete, kCtrl, Action::DeleteWordForward},
    {Key::Return, kNone, Action::NewLine},
    {Key::Return, kShift, Action::NewLine},
    {Key::A, kCtrl, Action::SelectAll},
    {Key::C, kCtrl, Action::Copy},
    {Key::Insert, kCtrl, Action::Copy},
    {Key::X, kCtrl, Action::Cut},
    {Key::Delete, kShift, Action::Cut},
    {Key::V, kCtrl, Action::Paste},
    {Key::Insert, kShift, Action::Paste},
    {Key::Z, kCtrl, Action::Undo},
    {Key::Y, kCtrl, Action::Redo},
    {Key::Z, kCtrl | kShift, Action::Redo},
    {Key::Tab, kNone, Action::FocusNext},
    {Key::Tab, kShift, Action::FocusPrevious},
};

// A key bound twice would do only what its first entry says.
constexpr bool EachKeyBoundOnce() {
    for (std::size_t i = 0; i < std::size(kBindings); ++i) {
        for (std::size_t j = i + 1; j < std::size(kBindings); ++j) {
            if (kBindings[i].key == kBindings[j].key &&
                kBindings[i].modifiers == kBindings[j].modifiers) {
                return false;
            }
        }
    }
    return true;
}
static_assert(EachKeyBoundOnce());

// What `key` with exactly `modifiers` does in a pane; nothing for a key the
// pane leaves alone.
constexpr std::optional<Action> ActionOf(Key key, Modifiers modifiers) {
    for (const Binding& b : kBindings) {
        if (b.key == key && b.modifiers == modifiers) {
            return b.action;
        }
    }
    return std::nullopt;
}

}  // namespace commands::pane_keys
