#pragma once

#include <windows.h>

#include <functional>

#include "ui/win32/Handles.h"

namespace winui {

// The divider that resizes the pane on its left. A drag shows a hatched line
// at the tentative position and resizes only on release; Esc cancels.
class Splitter {
  public:
    // `dropped` gets the pane's new width, in the form's pixels.
    Splitter(HWND form, HWND resized, std::function<void(int)> dropped);

    HWND handle() const noexcept { return window_.get(); }

  private:
    template <typename T>
    friend LRESULT CALLBACK ObjectProc(HWND, UINT, WPARAM, LPARAM);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    int ProposedWidth(LPARAM lParam) const;
    void DrawLine(int paneWidth) const;
    void EndDrag();

    HWND form_;
    HWND resized_;
    std::function<void(int)> dropped_;
    BitmapHandle hatch_;
    BrushHandle brush_;
    WindowHandle window_;
    HWND focusBefore_ = nullptr;
    int grabOffset_ = 0;
    int lineAt_ = 0;
    bool dragging_ = false;
};

}  // namespace winui
