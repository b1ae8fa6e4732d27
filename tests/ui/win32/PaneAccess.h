#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/win32/Handle.h"
#include "ui/commands/Find.h"
#include "ui/win32/Pane.h"

// A pane's text and selection as the Windows window tests set and read
// them: positions in UTF-16 units, as a user counts characters on Windows,
// whatever the pane counts in.

namespace win32test {

inline void SetPaneText(HWND pane, std::wstring_view text) {
    winui::Pane(pane).SetText(platform::win32::Utf8Of(text));
}

struct Selection {
    std::size_t from = 0;
    std::size_t to = 0;
    friend bool operator==(const Selection&, const Selection&) = default;
};

inline Selection SelectionOf(HWND pane) {
    const winui::Pane edit(pane);
    const std::string_view text = edit.Utf8();
    const commands::TextRange range = edit.Selection();
    return {commands::UnitsOfUtf8Offset(text, range.from),
            commands::UnitsOfUtf8Offset(text, range.to)};
}

inline void Select(HWND pane, std::size_t from, std::size_t to) {
    const winui::Pane edit(pane);
    const std::string_view text = edit.Utf8();
    edit.Select({commands::Utf8OffsetOfUnits(text, from), commands::Utf8OffsetOfUnits(text, to)});
}

}  // namespace win32test
