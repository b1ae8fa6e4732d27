#pragma once

#include <Qsci/qsciscintilla.h>

namespace ui {

class TMemo;

// The editor inside a pane. It answers the keys of a plain edit field and no
// others (commands' pane_keys): Tab moves the focus on, as in any form,
// instead of inserting a tab. The context menu is the pane's, with its own
// entries after the editor's. Selections go to the clipboard as
// PaneMimeData, whole.
class PaneEditor : public QsciScintilla {
  public:
    explicit PaneEditor(TMemo* memo);

  protected:
    QMimeData* toMimeData(const QByteArray& text, bool rectangular) const override;
    QByteArray fromMimeData(const QMimeData* source, bool& rectangular) const override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void showSelection(bool focused);

    TMemo* memo_;
};

}  // namespace ui
