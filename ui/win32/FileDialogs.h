#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace winui {

// The system's file chooser, modal and owned by the form. Keeps, within one
// run, the path last chosen and the file type last chosen, and offers them
// the next time.
class FileDialog {
  public:
    explicit FileDialog(bool save) : save_(save) {}

    // Pairs of display name and pattern separated by "|".
    std::wstring filter;
    // The default extension as the form keeps it ("*.txt"): the system
    // dialog is given its extension alone.
    std::wstring defaultExt;

    // The chosen path; nothing when the user cancels.
    std::optional<std::wstring> Execute(HWND owner);

  private:
    bool save_;
    std::wstring fileName_;
    DWORD filterIndex_ = 1;
};

}  // namespace winui
