#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace winui {

// The caption of message boxes, from the executable's file name.
const std::wstring& ApplicationTitle();

// Reports the exception being handled in the error box, owned by the active
// window. Call only from inside a catch block.
void ShowException() noexcept;

// Runs a command and reports an exception leaving it: none crosses the
// system's message dispatch.
template <typename Command>
void Guarded(Command&& command) noexcept {
    try {
        command();
    } catch (...) {
        ShowException();
    }
}

// The notice: no icon and one OK button, owned by `owner`.
void ShowNotice(HWND owner, std::u16string_view text);

// A question with Yes and No, owned by `owner`; No is the default and what
// Esc gives. True for Yes.
bool AskYesNo(HWND owner, std::u16string_view text);

}  // namespace winui
