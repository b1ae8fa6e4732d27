/*
 * Ties system handles to C++ scopes, so that leaving a scope by return or by exception gives the
 * handle back. Handles released by a one-argument call are unique_ptr aliases, with the release
 * function fixed at compile time. A device context and the open clipboard get classes of their
 * own, because one needs its window for the release and the other is only a success flag.
 */
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace winui {

// Owners of the system's handles: each is released once, on every path.
template <typename Handle, auto Release>
struct Releaser {
    using pointer = Handle;
    void operator()(Handle handle) const noexcept { Release(handle); }
};

// What is stored is Releaser::pointer, the handle type itself; the first argument merely has to
// name something. A null handle counts as empty and is not released.
template <typename Handle, auto Release>
using Owned = std::unique_ptr<std::remove_pointer_t<Handle>, Releaser<Handle, Release>>;

inline void DestroyWindowHandle(HWND window) noexcept {
    DestroyWindow(window);
}
inline void DeleteGdiObject(HGDIOBJ object) noexcept {
    DeleteObject(object);
}
inline void CloseKernelHandle(HANDLE handle) noexcept {
    CloseHandle(handle);
}
inline void DestroyMenuHandle(HMENU menu) noexcept {
    DestroyMenu(menu);
}
inline void FinishDrop(HDROP drop) noexcept {
    DragFinish(drop);
}

using WindowHandle = Owned<HWND, DestroyWindowHandle>;
using FontHandle = Owned<HFONT, DeleteGdiObject>;
using BrushHandle = Owned<HBRUSH, DeleteGdiObject>;
using BitmapHandle = Owned<HBITMAP, DeleteGdiObject>;
using KernelHandle = Owned<HANDLE, CloseKernelHandle>;
using MenuHandle = Owned<HMENU, DestroyMenuHandle>;
using DropHandle = Owned<HDROP, FinishDrop>;

// A window's device context, given back to the window it came from.
class WindowDc {
  public:
    WindowDc(HWND window, HDC dc) noexcept : window_(window), dc_(dc) {}
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    ~WindowDc() {
        if (dc_ != nullptr) {
            ReleaseDC(window_, dc_);
        }
    }
    HDC get() const noexcept { return dc_; }

  private:
    HWND window_;
    HDC dc_;
};

// The clipboard, open while this lives.
class OpenClipboardScope {
  public:
    // Opening fails while another window has the clipboard open, so test the object before using
    // the clipboard.
    explicit OpenClipboardScope(HWND owner) noexcept : open_(OpenClipboard(owner) != FALSE) {}
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
    ~OpenClipboardScope() {
        // Closes only what this object opened.
        if (open_) {
            CloseClipboard();
        }
    }
    explicit operator bool() const noexcept { return open_; }

  private:
    bool open_;
};

}  // namespace winui
