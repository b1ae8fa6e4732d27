#pragma once

#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>

// What the Windows window tests share to answer the boxes and dialogs the
// window shows while a test waits in its command.

namespace win32test {

inline std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// A dialog's static texts one after another: a task dialog's text.
inline std::wstring StaticTextOf(HWND dialog) {
    std::wstring text;
    EnumChildWindows(
        dialog,
        [](HWND control, LPARAM into) -> BOOL {
            wchar_t type[16] = {};
            GetClassNameW(control, type, 16);
            if (lstrcmpiW(type, WC_STATICW) == 0) {
                *reinterpret_cast<std::wstring*>(into) += TextOf(control);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&text));
    return text;
}

// While it lives, hands every dialog box of this process that shows to
// `answer`, from a thread of its own; `answer` closes it.
class DialogWatch {
  public:
    explicit DialogWatch(std::function<void(HWND)> answer)
        : answer_(std::move(answer)), thread_([this] { Watch(); }) {}
    ~DialogWatch() { Stop(); }
    DialogWatch(const DialogWatch&) = delete;
    DialogWatch& operator=(const DialogWatch&) = delete;

    void Stop() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }

  private:
    static BOOL CALLBACK Found(HWND window, LPARAM self) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        wchar_t type[16] = {};
        GetClassNameW(window, type, 16);
        if (process == GetCurrentProcessId() && IsWindowVisible(window) &&
            std::wstring_view(type) == L"#32770") {
            reinterpret_cast<DialogWatch*>(self)->answer_(window);
        }
        return TRUE;
    }

    void Watch() {
        while (!stop_) {
            EnumWindows(Found, reinterpret_cast<LPARAM>(this));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::function<void(HWND)> answer_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace win32test
