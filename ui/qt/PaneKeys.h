#pragma once

#include <Qt>

#include <optional>

#include "ui/commands/PaneKeys.h"

class QKeyEvent;
class QsciScintilla;

namespace ui {

// The commands' table of a pane's keys in Qt's terms.
Qt::Key QtKeyOf(commands::pane_keys::Key key);
Qt::KeyboardModifiers QtModifiersOf(commands::pane_keys::Modifiers modifiers);

// What a key press does in a pane, keypad or not; nothing for a key the
// table does not name.
std::optional<commands::pane_keys::Action> PaneActionOf(const QKeyEvent& event);

// Leaves the editor's key map holding the table's keys and no others.
void BindPaneKeys(QsciScintilla& editor);

}  // namespace ui
