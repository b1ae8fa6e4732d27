#pragma once

#include <windows.h>

namespace winui {

// Registers one of the program's window classes, with the button face behind
// its windows and `cursor` over them; returns its name. A second
// registration of a name fails and changes nothing.
inline const wchar_t* RegisterWindowClass(const wchar_t* name, WNDPROC proc,
                                          const wchar_t* cursor = IDC_ARROW, HICON icon = nullptr) {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = proc;
    type.hInstance = GetModuleHandleW(nullptr);
    type.hCursor = LoadCursorW(nullptr, cursor);
    type.hIcon = icon;
    type.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    type.lpszClassName = name;
    RegisterClassExW(&type);
    return name;
}

// The window procedure of a class whose windows each belong to an object of
// type T, given as the creation parameter: T::Handle() takes their messages
// once the object holds its window (T::handle()).
template <typename T>
LRESULT CALLBACK ObjectProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr || self->handle() != window) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->Handle(message, wParam, lParam);
}

}  // namespace winui
