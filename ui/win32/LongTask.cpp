/*
 * Runs a long piece of work for a window without letting that window freeze. A host object on the
 * stack is handed to the shared runner, which calls back to wait, to show or hide the busy box and
 * to signal the end of the work. Each wait sleeps until the event, a timeout or a message ends it,
 * and then handles what is in the queue. While the box shows, its owner is disabled and Cancel
 * calls the function the runner supplied. A quit met on the way is remembered and posted again
 * when the host goes.
 */
#include "ui/win32/LongTask.h"

#include <commctrl.h>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include "platform/Cancel.h"
#include "ui/commands/Commands.h"
#include "ui/win32/Application.h"
#include "ui/win32/Handles.h"
#include "ui/win32/Text.h"
#include "ui/win32/WindowClass.h"

namespace winui {
namespace {

constexpr int kCancelId = 100;

// The window's user data points to the cancel function. It is null while CreateWindowExW runs,
// which already sends messages here, hence the checks.
LRESULT CALLBACK BusyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* cancel =
        reinterpret_cast<std::function<void()>*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_COMMAND:
            // IDCANCEL is what IsDialogMessageW sends for Esc; the button itself has its own id.
            if (cancel != nullptr && (LOWORD(wParam) == kCancelId || LOWORD(wParam) == IDCANCEL)) {
                (*cancel)();
            }
            return 0;
        // The close box asks for a cancel and destroys nothing. The window stays until
        // HideIndicator() or the end of the host removes it.
        case WM_CLOSE:
            if (cancel != nullptr) {
                (*cancel)();
            }
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The busy indicator: the label, a moving bar and Cancel, centred on the
// owner, which it keeps disabled while it shows.
class BusyIndicator {
  public:
    BusyIndicator(HWND owner, std::u16string_view label, std::function<void()> cancel)
        : owner_(owner), cancel_(std::move(cancel)) {
        const UINT dpi = GetDpiForWindow(owner);
        // Sizes are designed for 96 dpi: at 144 dpi px(300) is 450.
        const auto px = [dpi](int size) { return MulDiv(size, static_cast<int>(dpi), 96); };
        const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
        RECT frame{0, 0, px(300), px(110)};
        // Grows the client size by the caption and borders. The left and top edges become
        // negative, so the outer size is taken from differences.
        AdjustWindowRectExForDpi(&frame, style, FALSE, WS_EX_DLGMODALFRAME, dpi);
        RECT ownerRect{};
        GetWindowRect(owner, &ownerRect);
        const int width = frame.right - frame.left;
        const int height = frame.bottom - frame.top;
        // A static local, so the class is registered once, with the first indicator, and later
        // ones reuse its name.
        static const wchar_t* const type =
            RegisterWindowClass(L"PlcBusyIndicator", BusyProc, IDC_WAIT);
        // Centred by the sum of the owner's edges: for an owner from 100 to 1100 and a width of
        // 316, the left edge is (1200 - 316) / 2 = 442.
        window_.reset(CreateWindowExW(WS_EX_DLGMODALFRAME, type, ApplicationTitle().c_str(), style,
                                      (ownerRect.left + ownerRect.right - width) / 2,
                                      (ownerRect.top + ownerRect.bottom - height) / 2, width,
                                      height, owner, nullptr, GetModuleHandleW(nullptr), nullptr));
        // The window keeps the address of a member, so the object must stay where it was built;
        // that is why copying is deleted and Host builds it in place.
        SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&cancel_));
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
        font_.reset(CreateFontIndirectW(&metrics.lfMessageFont));
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        const std::wstring text = Wide(label);
        const std::wstring cancelCaption = Wide(commands::kCancelCaption);
        label_ = CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE, px(12), px(12),
                                 px(276), px(20), window_.get(), nullptr, instance, nullptr);
        const HWND controls[] = {
            label_,
            CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD | WS_VISIBLE | PBS_MARQUEE,
                            px(12), px(38), px(276), px(16), window_.get(), nullptr, instance,
                            nullptr),
            CreateWindowExW(0, L"BUTTON", cancelCaption.c_str(),
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, px(213), px(72),
                            px(75), px(25), window_.get(),
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCancelId)), instance,
                            nullptr)};
        for (const HWND control : controls) {
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
        }
        // The marquee style alone does not move the bar: this starts it, at the default pace.
        SendMessageW(controls[1], PBM_SETMARQUEE, TRUE, 0);
        cancelButton_ = controls[2];
        // Disabled for as long as the object lives, so the user cannot start a second command in
        // the owner meanwhile.
        EnableWindow(owner, FALSE);
        ShowWindow(window_.get(), SW_SHOW);
        SetFocus(cancelButton_);
    }
    BusyIndicator(const BusyIndicator&) = delete;
    BusyIndicator& operator=(const BusyIndicator&) = delete;
    ~BusyIndicator() {
        // The owner is enabled before the box goes. Were it still disabled then, the system would
        // activate some other window, perhaps another program's.
        EnableWindow(owner_, TRUE);
        window_.reset();
    }

    HWND window() const noexcept { return window_.get(); }
    void SetLabel(std::u16string_view label) const { SetWindowTextW(label_, Wide(label).c_str()); }

    // A Cancel no longer offered leaves the keyboard with the box.
    void EnableCancel(bool enabled) const {
        if (!enabled && GetFocus() == cancelButton_) {
            SetFocus(window_.get());
        }
        EnableWindow(cancelButton_, enabled ? TRUE : FALSE);
    }

  private:
    HWND owner_;
    std::function<void()> cancel_;
    HWND cancelButton_ = nullptr;
    HWND label_ = nullptr;
    FontHandle font_;
    WindowHandle window_;
};

// The window's side of a long command: its message loop and the indicator.
// A quit that comes meanwhile is passed on once the command is over.
class Host : public commands::LongTaskHost {
  public:
    // A manual-reset event, unset at first. Once Deliver() has set it, it stays set, so a result
    // that arrives before the wait begins is not missed.
    explicit Host(HWND owner) : owner_(owner), done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    // Posted again only here, so the outer message loop sees the quit after the command has ended.
    ~Host() {
        if (quit_) {
            PostQuitMessage(quitCode_);
        }
    }

    void Deliver() override { SetEvent(done_.get()); }

    // The result does not tell what ended the wait: event, timeout and message all give true, and
    // the caller has to look for itself. No timeout means waiting without limit.
    bool Wait(std::optional<std::chrono::milliseconds> timeout, bool inputWaits) override {
        // While input is to wait, keys and mouse do not wake the thread and stay queued for later.
        const DWORD wake =
            inputWaits ? (QS_PAINT | QS_POSTMESSAGE | QS_SENDMESSAGE | QS_TIMER) : QS_ALLINPUT;
        const HANDLE done = done_.get();
        // MWMO_INPUTAVAILABLE also wakes for messages that an earlier peek saw but left in the
        // queue; without it they could lie there until something new came.
        MsgWaitForMultipleObjectsEx(1, &done,
                                    timeout ? static_cast<DWORD>(timeout->count()) : INFINITE, wake,
                                    inputWaits ? 0 : MWMO_INPUTAVAILABLE);
        Pump(inputWaits);
        return true;
    }

    void ShowIndicator(std::u16string_view label, std::function<void()> cancel) override {
        indicator_.emplace(owner_, label, std::move(cancel));
    }
    void HideIndicator() override { indicator_.reset(); }
    // Needs a shown indicator, as SetIndicatorLabel() does: neither checks that there is one.
    void EnableCancel(bool enabled) override { indicator_->EnableCancel(enabled); }
    void SetIndicatorLabel(std::u16string_view label) override { indicator_->SetLabel(label); }

  private:
    // Handles what waits in the queue; input too unless `inputWaits`.
    void Pump(bool inputWaits) {
        // A filter of zero takes messages of every kind.
        const UINT filter = inputWaits ? (PM_QS_PAINT | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE) : 0;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | filter)) {
            // Taken out of the queue and remembered, so the command goes on and the remaining
            // messages are still handled.
            if (message.message == WM_QUIT) {
                quit_ = true;
                quitCode_ = static_cast<int>(message.wParam);
                continue;
            }
            // Gives the box Tab, Enter and Esc. A message handled this way has already been
            // dispatched and must not be dispatched twice.
            if (indicator_ && IsDialogMessageW(indicator_->window(), &message)) {
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    HWND owner_;
    KernelHandle done_;
    std::optional<BusyIndicator> indicator_;
    bool quit_ = false;
    int quitCode_ = 0;
};

}  // namespace

bool RunLongTask(HWND owner, std::u16string_view label, const commands::LongWork& work,
                 const commands::LongTaskProgress* progress) {
    // The host lives for just this call. Its destructor runs after the result is known, which is
    // when a held quit is posted.
    Host host(owner);
    return commands::RunLongTask(host, label, work, progress);
}

}  // namespace winui
