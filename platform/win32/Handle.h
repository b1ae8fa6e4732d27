#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// <windows.h> names ReplaceFileA or ReplaceFileW by this macro, which would
// rename platform::ReplaceFile; the system function is called by its W name.
#undef ReplaceFile

#include <string>
#include <string_view>
#include <utility>

#include "platform/Errors.h"

// What the Windows parts of the file and text layer share.

namespace platform::win32 {

// Owns one kernel handle, closed when the owner goes.
class Handle {
  public:
    Handle() = default;
    explicit Handle(HANDLE handle) noexcept
        : handle_(handle == nullptr ? INVALID_HANDLE_VALUE : handle) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { Reset(); }

    HANDLE Get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != INVALID_HANDLE_VALUE; }

    // GetLastError() of a failed CloseHandle, 0 when it succeeded.
    DWORD Close() noexcept {
        if (handle_ == INVALID_HANDLE_VALUE) {
            return 0;
        }
        return ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) ? 0 : ::GetLastError();
    }
    void Reset() noexcept { Close(); }

  private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// The name the wide-character file functions take: absolute, and with the
// \\?\ prefix that lifts the 260-character limit on its length.
std::wstring LongPath(const Path& path);

// UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8Of(std::wstring_view text);

// UTF-8 as UTF-16; what is not UTF-8 becomes U+FFFD.
std::wstring WideOf(std::string_view utf8);

// GetLastError() as the int a FileError carries.
inline int LastError() noexcept {
    return static_cast<int>(::GetLastError());
}

}  // namespace platform::win32
