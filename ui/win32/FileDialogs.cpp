#include "ui/win32/FileDialogs.h"

#include <commdlg.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/commands/FileTypes.h"
#include "ui/win32/Text.h"

namespace winui {
namespace {

// The system's form of a filter: each part ends in a NUL, the list in two.
std::wstring SystemFilter(std::wstring_view filter) {
    std::wstring parts;
    for (const commands::FileType& type : commands::FileTypesOf(Utf16(filter))) {
        parts.append(Wide(type.name)).append(1, L'\0').append(Wide(type.pattern)).append(1, L'\0');
    }
    if (!parts.empty()) {
        parts.push_back(L'\0');
    }
    return parts;
}

// Room for names of any length the system takes.
constexpr std::size_t kMaxPath = 32768;

}  // namespace

std::optional<std::wstring> FileDialog::Execute(HWND owner) {
    const std::wstring systemFilter = SystemFilter(filter);
    const std::wstring extension = Wide(commands::ExtensionOf(Utf16(defaultExt)));
    std::vector<wchar_t> name(kMaxPath);
    fileName_.copy(name.data(), std::min(fileName_.size(), kMaxPath - 1));

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = systemFilter.empty() ? nullptr : systemFilter.c_str();
    dialog.nFilterIndex = filterIndex_;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    // Nothing asks before a file is replaced, and a missing file may be
    // named for opening: the open itself then reports it.
    dialog.Flags = OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER;
    const BOOL chosen = save_ ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    if (chosen == FALSE) {
        return std::nullopt;
    }
    if (!systemFilter.empty()) {
        filterIndex_ = dialog.nFilterIndex;
    }
    fileName_ = name.data();
    return fileName_;
}

}  // namespace winui
