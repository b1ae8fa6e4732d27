#pragma once

class QsciScintilla;

namespace ui {

// The editor's accessibility layer counts the characters from the start of
// the text on every caret move and every edit, and copies each edit's text:
// near the end of a million-line list that is over half a second a keystroke.
// While no assistive technology listens, a followed editor offers a plain
// editable-text interface and its modification events are masked; once one
// listens, the editor's own layer serves it as before. Masking the events
// also silences the editor's textChanged signal, so nothing may rely on it.
void followAccessibility(QsciScintilla* editor);

}  // namespace ui
