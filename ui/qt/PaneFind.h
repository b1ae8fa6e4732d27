#pragma once

#include <QObject>

#include "ui/commands/Find.h"

class QWidget;

namespace ui {

class TMemo;

// Find in the form's panes: Ctrl+F opens the find dialog, F3 and Shift+F3
// find the last text again down and up, in the pane that has the focus, else
// the source pane. The form owns it; until it is used it changes nothing.
class PaneFind : public QObject {
    Q_OBJECT

  public:
    PaneFind(QWidget* form, TMemo* source, TMemo* result);

    // What Ctrl+F, F3 and Shift+F3 do.
    void find();
    void findAgain(bool up);
    // Finds what the dialog would have asked for, in the same pane.
    void find(const commands::FindRequest& request);

  private:
    TMemo* pane() const;

    QWidget* form_;
    TMemo* source_;
    TMemo* result_;
    commands::Finder finder_;
};

}  // namespace ui
