#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// Text between the commands' UTF-16 and the system's wide characters; UTF-8
// goes through platform::win32::WideOf and Utf8Of.

namespace winui {

std::wstring Wide(std::u16string_view text);
std::u16string Utf16(std::wstring_view text);

// A window's text, a control's contents.
std::wstring WindowText(HWND window);

}  // namespace winui
