#include "ui/win32/LongTask.h"

#include <commctrl.h>

#include <utility>

#include "platform/Cancel.h"
#include "ui/commands/Worker.h"
#include "ui/win32/Application.h"
#include "ui/win32/Handles.h"
#include "ui/win32/Text.h"
#include "ui/win32/WindowClass.h"

namespace winui {
namespace {

// Long enough that quick commands never flash a window.
constexpr DWORD kShowAfterMilliseconds = 500;
constexpr int kCancelId = 100;

int running = 0;

using commands::Worker;

// What the message loop saw while it waited.
struct Waiting {
    bool cancelled = false;  // asked for since last looked at
    bool quit = false;
    int quitCode = 0;
};

LRESULT CALLBACK BusyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* waiting = reinterpret_cast<Waiting*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == kCancelId || LOWORD(wParam) == IDCANCEL) {
                waiting->cancelled = true;
            }
            return 0;
        case WM_CLOSE:
            waiting->cancelled = true;
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The busy indicator: the label, a moving bar and Cancel, centred on the
// owner, which it keeps disabled while it shows.
class BusyIndicator {
  public:
    BusyIndicator(HWND owner, std::u16string_view label, Waiting& waiting) : owner_(owner) {
        const UINT dpi = GetDpiForWindow(owner);
        const auto px = [dpi](int size) { return MulDiv(size, static_cast<int>(dpi), 96); };
        const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
        RECT frame{0, 0, px(300), px(110)};
        AdjustWindowRectExForDpi(&frame, style, FALSE, WS_EX_DLGMODALFRAME, dpi);
        RECT ownerRect{};
        GetWindowRect(owner, &ownerRect);
        const int width = frame.right - frame.left;
        const int height = frame.bottom - frame.top;
        static const wchar_t* const type =
            RegisterWindowClass(L"PlcBusyIndicator", BusyProc, IDC_WAIT);
        window_.reset(CreateWindowExW(WS_EX_DLGMODALFRAME, type, ApplicationTitle().c_str(), style,
                                      (ownerRect.left + ownerRect.right - width) / 2,
                                      (ownerRect.top + ownerRect.bottom - height) / 2, width,
                                      height, owner, nullptr, GetModuleHandleW(nullptr), nullptr));
        SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&waiting));
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
        font_.reset(CreateFontIndirectW(&metrics.lfMessageFont));
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        const std::wstring text = Wide(label);
        const std::wstring cancel = Wide(commands::kCancelCaption);
        const HWND controls[] = {
            CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE, px(12), px(12),
                            px(276), px(20), window_.get(), nullptr, instance, nullptr),
            CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD | WS_VISIBLE | PBS_MARQUEE,
                            px(12), px(38), px(276), px(16), window_.get(), nullptr, instance,
                            nullptr),
            CreateWindowExW(
                0, L"BUTTON", cancel.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                px(213), px(72), px(75), px(25), window_.get(),
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCancelId)), instance, nullptr)};
        for (const HWND control : controls) {
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
        }
        SendMessageW(controls[1], PBM_SETMARQUEE, TRUE, 0);
        cancel_ = controls[2];
        EnableWindow(owner, FALSE);
        ShowWindow(window_.get(), SW_SHOW);
        SetFocus(cancel_);
    }
    BusyIndicator(const BusyIndicator&) = delete;
    BusyIndicator& operator=(const BusyIndicator&) = delete;
    ~BusyIndicator() {
        EnableWindow(owner_, TRUE);
        window_.reset();
    }

    HWND window() const noexcept { return window_.get(); }

    // Once asked, Cancel is no longer offered; the keyboard stays with the box.
    void CancelAsked() const {
        if (GetFocus() == cancel_) {
            SetFocus(window_.get());
        }
        EnableWindow(cancel_, FALSE);
    }

  private:
    HWND owner_;
    HWND cancel_ = nullptr;
    FontHandle font_;
    WindowHandle window_;
};

// Handles what waits in the queue; input too unless `inputWaits`.
void Pump(Waiting& waiting, HWND dialog, bool inputWaits) {
    const UINT filter = inputWaits ? (PM_QS_PAINT | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE) : 0;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | filter)) {
        if (message.message == WM_QUIT) {
            waiting.quit = true;
            waiting.quitCode = static_cast<int>(message.wParam);
            continue;
        }
        if (dialog != nullptr && IsDialogMessageW(dialog, &message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Waits for `done` or the next message of the kinds Pump handles, at most
// `timeout` milliseconds.
void WaitForWork(HANDLE done, DWORD timeout, bool inputWaits) {
    const DWORD wake =
        inputWaits ? (QS_PAINT | QS_POSTMESSAGE | QS_SENDMESSAGE | QS_TIMER) : QS_ALLINPUT;
    MsgWaitForMultipleObjectsEx(1, &done, timeout, wake, inputWaits ? 0 : MWMO_INPUTAVAILABLE);
}

}  // namespace

bool RunLongTask(HWND owner, std::u16string_view label, const commands::LongWork& work) {
    const KernelHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    Waiting waiting;
    ++running;
    struct Leave {
        ~Leave() { --running; }
    } leave;
    Worker worker(work, [&done] { SetEvent(done.get()); });
    const ULONGLONG showAt = GetTickCount64() + kShowAfterMilliseconds;
    while (!worker.Done() && GetTickCount64() < showAt) {
        WaitForWork(done.get(), static_cast<DWORD>(showAt - GetTickCount64()), true);
        Pump(waiting, nullptr, true);
    }
    if (!worker.Done()) {
        const BusyIndicator busy(owner, label, waiting);
        // The box stays until the work has ended, whether or not it still
        // takes the cancel.
        while (!worker.Done()) {
            WaitForWork(done.get(), INFINITE, false);
            Pump(waiting, busy.window(), false);
            if (std::exchange(waiting.cancelled, false)) {
                worker.Cancel();
                busy.CancelAsked();
            }
        }
    }
    if (waiting.quit) {
        PostQuitMessage(waiting.quitCode);
    }
    return worker.Outcome();
}

bool LongTaskRunning() {
    return running > 0;
}

}  // namespace winui
