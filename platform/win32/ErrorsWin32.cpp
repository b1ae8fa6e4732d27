/*
 * Turns system error codes and native paths into UTF-8 text that can be shown to a user.
 */
#include <memory>
#include <string>

#include "platform/ErrorText.h"
#include "platform/Errors.h"
#include "platform/win32/Handle.h"

namespace platform {

namespace {

struct LocalFreer {
    void operator()(wchar_t* text) const noexcept { ::LocalFree(text); }
};

}  // namespace

// `errnum` is a GetLastError() code; the text is in the user's language.
std::string SystemErrorText(int errnum) {
    wchar_t* raw = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(errnum), 0, reinterpret_cast<wchar_t*>(&raw), 0, nullptr);
    // The system allocated this buffer, so it has to go back through LocalFree, not delete. On
    // failure raw stays null and nothing is freed.
    const std::unique_ptr<wchar_t, LocalFreer> text(raw);
    std::string utf8 = length != 0 ? TrimmedErrorText(win32::Utf8Of({raw, length})) : std::string();
    if (utf8.empty()) {
        return "Unknown error " + std::to_string(errnum);
    }
    return utf8;
}

std::string DisplayPath(const Path& path) {
    std::wstring_view name = path.native();
    // Tested before the shorter prefix, which a UNC name also starts with: \\?\UNC\server\share
    // becomes \\server\share.
    if (name.starts_with(L"\\\\?\\UNC\\")) {
        return "\\\\" + win32::Utf8Of(name.substr(8));
    }
    if (name.starts_with(L"\\\\?\\")) {
        name.remove_prefix(4);
    }
    return win32::Utf8Of(name);
}

}  // namespace platform
