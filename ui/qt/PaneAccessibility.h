#pragma once

class QsciScintilla;

namespace ui {

// The editor's own accessibility layer counts the characters from the start
// of the text on every caret move and every edit: near the end of a
// million-line list that is over half a second a keystroke. A followed
// editor is served by the pane's own layer instead, which keeps an index of
// where each line starts and so converts between offsets and the editor's
// positions within one line. While no assistive technology listens, it
// offers a plain editable-text interface. It hears of edits from the
// editor's notices sent before each insertion and deletion: the pane has the
// editor send only those.
void followAccessibility(QsciScintilla* editor);

// To be called after the editor was given another document: the line index
// belongs to a document.
void followNewDocument(QsciScintilla* editor);

}  // namespace ui
