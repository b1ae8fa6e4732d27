#pragma once

#include <windows.h>

#include <optional>

#include "ui/commands/Find.h"

namespace winui {

// The find dialog's controls, numbered as the system's own find dialog
// numbers them.
enum FindDialogId : int {
    kFindWhatId = 1152,
    kMatchCaseId = 1041,
    kUpId = 1056,
    kDownId = 1057,
};

// The find dialog, modal over `owner`, started from `start`: the text, match
// case and the direction. 查找下一个 gives what it asks for; 取消 or Esc
// nothing.
std::optional<commands::FindRequest> AskFind(HWND owner, const commands::FindRequest& start);

// Find in the form's panes: Ctrl+F opens the find dialog, F3 and Shift+F3
// find the last text again down and up, in the pane that has the focus, else
// the source pane. Until it is used it changes nothing.
class PaneFind {
  public:
    PaneFind(HWND form, HWND source, HWND result) : form_(form), source_(source), result_(result) {}

    // Takes Ctrl+F, F3 and Shift+F3 pressed anywhere in the form.
    bool PreTranslate(const MSG& message);

    void Find();
    void FindAgain(bool up);
    // Finds what the dialog would have asked for, in the same pane.
    void Find(const commands::FindRequest& request);

  private:
    HWND FocusedPane() const;

    HWND form_;
    HWND source_;
    HWND result_;
    commands::Finder finder_;
};

}  // namespace winui
