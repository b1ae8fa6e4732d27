/*
 * Gives the program's message boxes one shared caption and shows two kinds of box, errors and
 * plain notices. The caption is worked out from the executable's file name on the first
 * ApplicationTitle() call and reused from then on. ShowException() rethrows the exception being
 * handled to learn its type, turns its text into a box, and swallows whatever goes wrong on the
 * way so that nothing leaves it.
 */
#include "win32/Application.h"

#include <commctrl.h>

#include <exception>
#include <filesystem>
#include <vector>

#include "commands/Commands.h"
#include "win32/Text.h"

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
            ShowError(Utf16(WideFromUtf8(e.what())));
        } catch (...) {
            ShowError(u"Unknown exception");
        }
    } catch (...) {
        // Out of memory for the box's text: nothing more can be shown.
    }
}

// A task dialog where the system offers one: only the common controls of
// version 6 have it, which a program without their manifest does not get.
void ShowNotice(HWND owner, std::u16string_view text) {
    const std::wstring wide = Wide(text);
    using TaskDialogFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
    // Looked up at run time, so the program still starts where the function is not exported.
    const auto taskDialog = reinterpret_cast<TaskDialogFunction>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"comctl32.dll"), "TaskDialogIndirect")));
    if (taskDialog != nullptr) {
        TASKDIALOGCONFIG config{};
        config.cbSize = sizeof config;
        config.hwndParent = owner;
        // Esc and the close button dismiss it too.
        config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
        config.dwCommonButtons = TDCBF_OK_BUTTON;
        config.pszWindowTitle = ApplicationTitle().c_str();
        config.pszContent = wide.c_str();
        // A failed call falls through to the plain message box, so the notice is still shown.
        if (SUCCEEDED(taskDialog(&config, nullptr, nullptr, nullptr))) {
            return;
        }
    }
    MessageBoxW(owner, wide.c_str(), ApplicationTitle().c_str(), MB_OK);
}

}  // namespace winui
