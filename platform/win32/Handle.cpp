#include "platform/win32/Handle.h"

#include <cwctype>
#include <filesystem>
#include <system_error>

namespace platform::win32 {

namespace {

// CON, NUL, COM1 and the like name devices in any folder, also with an
// extension; the \\?\ prefix would make them names of files instead.
bool IsDeviceName(const Path& path) {
    std::wstring stem = path.filename().native();
    stem = stem.substr(0, stem.find(L'.'));
    for (wchar_t& c : stem) {
        c = static_cast<wchar_t>(std::towupper(c));
    }
    if (stem == L"CON" || stem == L"PRN" || stem == L"AUX" || stem == L"NUL" || stem == L"CONIN$" ||
        stem == L"CONOUT$") {
        return true;
    }
    return stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT")) &&
           stem[3] >= L'1' && stem[3] <= L'9';
}

}  // namespace

std::wstring LongPath(const Path& path) {
    std::wstring name = path.native();
    if (name.starts_with(L"\\\\?\\") || name.starts_with(L"\\\\.\\") || IsDeviceName(path)) {
        return name;  // a name the system takes as it is
    }
    std::error_code error;
    const Path full = std::filesystem::absolute(path, error);
    if (error) {
        return name;
    }
    // The prefix turns off the system's own clean-up of the name.
    name = full.lexically_normal().make_preferred().native();
    if (name.starts_with(L"\\\\")) {
        return L"\\\\?\\UNC\\" + name.substr(2);
    }
    return L"\\\\?\\" + name;
}

std::string Utf8Of(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int bytes =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

std::wstring WideOf(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    const int units = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(), units);
    return text;
}

}  // namespace platform::win32
