/*
 * Converts strings code unit by code unit, as wchar_t has 16 bits on Windows, and reads window
 * text.
 */
#include "ui/win32/Text.h"

namespace winui {

std::wstring Wide(std::u16string_view text) {
    return {text.begin(), text.end()};
}

std::u16string Utf16(std::wstring_view text) {
    return {text.begin(), text.end()};
}

std::wstring WindowText(HWND window) {
    // One more for the terminator GetWindowTextW writes; its returned count excludes it, so
    // resize() drops it.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace winui
