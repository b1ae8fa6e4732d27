/*
 * Runs a drag of the divider: button down starts it, each mouse move shifts an inverted line drawn
 * over the form, and button up passes the proposed width to the callback. Esc or loss of the mouse
 * capture ends the drag without that call. While dragging, lineAt_ must match the line on screen,
 * because erasing it means inverting the same pixels again.
 */
#include "ui/win32/Splitter.h"

#include <windowsx.h>

#include "ui/commands/FormLayout.h"
#include "ui/win32/WindowClass.h"

namespace winui {
namespace {

int Width(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect.right - rect.left;
}

}  // namespace

Splitter::Splitter(HWND form, HWND resized, std::function<void(int)> dropped)
    : form_(form), resized_(resized), dropped_(std::move(dropped)) {
    // Every other pixel, as a dotted drag line is drawn.
    static const WORD kDots[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    // Rows alternate 01010101 and 10101010. With a DC's default colours, set bits are white and
    // invert a pixel under PATINVERT; clear bits are black and leave it alone.
    hatch_.reset(CreateBitmap(8, 8, 1, 1, kDots));
    brush_.reset(CreatePatternBrush(hatch_.get()));
    static const wchar_t* const type =
        RegisterWindowClass(L"PlcSplitter", ObjectProc<Splitter>, IDC_SIZEWE);
    // ObjectProc keeps `this` in the window, so the object must not change address while the
    // window lives. Messages sent during creation go to DefWindowProcW, as window_ is still empty.
    window_.reset(CreateWindowExW(0, type, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                                  0, 0, form, nullptr, GetModuleHandleW(nullptr), this));
}

// The splitter's position as the pane's width; the form's own rule keeps
// both panes usable.
int Splitter::ProposedWidth(LPARAM lParam) const {
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    MapWindowPoints(window_.get(), form_, &at, 1);
    RECT client{};
    GetClientRect(form_, &client);
    const UINT dpi = GetDpiForWindow(form_);
    // Subtracting the grab offset gives the divider's left edge: grabbed 3 pixels in, a pointer at
    // form x 203 proposes 200. The minimum is scaled from 96 dpi, so at 144 it is half as large
    // again.
    return commands::layout::SourceWidthForDrop(
        at.x - grabOffset_, client.right, Width(window_.get()),
        MulDiv(commands::layout::kSplitterMinSize, static_cast<int>(dpi), 96));
}

// Drawn over the panes and undone by drawing it again.
void Splitter::DrawLine(int paneWidth) const {
    RECT rect{};
    GetWindowRect(window_.get(), &rect);
    MapWindowPoints(nullptr, form_, reinterpret_cast<POINT*>(&rect), 2);
    const WindowDc dc(form_, GetDCEx(form_, nullptr, DCX_CACHE));
    const HGDIOBJ old = SelectObject(dc.get(), brush_.get());
    PatBlt(dc.get(), paneWidth, rect.top, rect.right - rect.left, rect.bottom - rect.top,
           PATINVERT);
    SelectObject(dc.get(), old);
}

void Splitter::EndDrag() {
    if (!dragging_) {
        return;
    }
    // Cleared first, since ReleaseCapture sends WM_CAPTURECHANGED at once and a nested EndDrag
    // would draw the line back.
    dragging_ = false;
    DrawLine(lineAt_);
    if (GetCapture() == window_.get()) {
        ReleaseCapture();
    }
    if (focusBefore_ != nullptr && IsWindow(focusBefore_)) {
        SetFocus(focusBefore_);
    }
}

LRESULT Splitter::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_LBUTTONDOWN:
            dragging_ = true;
            grabOffset_ = GET_X_LPARAM(lParam);
            lineAt_ = Width(resized_);
            SetCapture(window_.get());
            // Esc reaches the splitter only while it has the focus.
            focusBefore_ = SetFocus(window_.get());
            DrawLine(lineAt_);
            return 0;
        case WM_MOUSEMOVE:
            if (dragging_) {
                DrawLine(lineAt_);
                lineAt_ = ProposedWidth(lParam);
                DrawLine(lineAt_);
            }
            return 0;
        case WM_LBUTTONUP:
            if (dragging_) {
                const int width = ProposedWidth(lParam);
                // Erases the line before the callback can move the panes; inverting it afterwards
                // would mark pixels that had changed.
                EndDrag();
                dropped_(width);
            }
            return 0;
        case WM_GETDLGCODE:
            // Keeps the dialog keyboard handling from taking Esc as Cancel during a drag.
            return dragging_ ? DLGC_WANTALLKEYS : 0;
        case WM_KEYDOWN:
            if (dragging_ && wParam == VK_ESCAPE) {
                EndDrag();
                return 0;
            }
            break;
        case WM_CAPTURECHANGED:
            if (dragging_ && reinterpret_cast<HWND>(lParam) != window_.get()) {
                EndDrag();
            }
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window_.get(), message, wParam, lParam);
}

}  // namespace winui
