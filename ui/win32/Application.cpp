#include "ui/win32/Application.h"

#include <commctrl.h>

#include <exception>
#include <filesystem>
#include <vector>

#include "platform/win32/Handle.h"
#include "ui/commands/Commands.h"
#include "ui/win32/Text.h"

namespace winui {
namespace {

std::wstring ExecutableFileName() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD size =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A size equal to the buffer's means the path was cut short, so the buffer doubles (260,
        // 520, 1040) and the call is repeated.
        if (size < path.size()) {
            return std::filesystem::path(std::wstring(path.data(), size)).filename().wstring();
        }
        path.resize(path.size() * 2);
    }
}

// "TOOL.v2.EXE" gives "Tool": the name is cut at its first period, the "T" stays and "OOL" is
// lowered.
std::wstring TitleOfExecutable() {
    const std::wstring name = ExecutableFileName();
    return Wide(commands::ApplicationTitle(Utf16(name), [](std::u16string_view rest) {
        std::wstring lower = Wide(rest);
        CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
        return Utf16(lower);
    }));
}

void ShowError(std::u16string_view message) {
    const std::wstring text = Wide(commands::ErrorBoxText(message));
    MessageBoxW(GetActiveWindow(), text.c_str(), ApplicationTitle().c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace

const std::wstring& ApplicationTitle() {
    static const std::wstring title = TitleOfExecutable();
    return title;
}

void ShowException() noexcept {
    try {
        try {
            throw;
        } catch (const std::exception& e) {
            ShowError(Utf16(platform::win32::WideOf(e.what())));
        } catch (...) {
            ShowError(u"Unknown exception");
        }
    } catch (...) {
        // Out of memory for the box's text: nothing more can be shown.
    }
}

// A box of the common buttons `buttons` (TDCBF_*) with `defaultButton`, as a
// task dialog where the system offers one: only the common controls of
// version 6 have it, which a program without their manifest does not get.
// Otherwise a message box of `fallback` (MB_*). Returns the button pressed;
// in a task dialog Esc and the close button give IDCANCEL.
int ShowBox(HWND owner, std::u16string_view text, TASKDIALOG_COMMON_BUTTON_FLAGS buttons,
            int defaultButton, UINT fallback) {
    const std::wstring wide = Wide(text);
    using TaskDialogFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
    const auto taskDialog = reinterpret_cast<TaskDialogFunction>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"comctl32.dll"), "TaskDialogIndirect")));
    if (taskDialog != nullptr) {
        TASKDIALOGCONFIG config{};
        config.cbSize = sizeof config;
        config.hwndParent = owner;
        config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
        config.dwCommonButtons = buttons;
        config.nDefaultButton = defaultButton;
        config.pszWindowTitle = ApplicationTitle().c_str();
        config.pszContent = wide.c_str();
        int pressed = 0;
        if (SUCCEEDED(taskDialog(&config, &pressed, nullptr, nullptr))) {
            return pressed;
        }
    }
    return MessageBoxW(owner, wide.c_str(), ApplicationTitle().c_str(), fallback);
}

void ShowNotice(HWND owner, std::u16string_view text) {
    ShowBox(owner, text, TDCBF_OK_BUTTON, IDOK, MB_OK);
}

bool AskYesNo(HWND owner, std::u16string_view text) {
    return ShowBox(owner, text, TDCBF_YES_BUTTON | TDCBF_NO_BUTTON, IDNO,
                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

}  // namespace winui
