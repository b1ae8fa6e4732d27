#include "platform/win32/Handle.h"

#include <algorithm>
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

// The system's conversions take int sizes; larger texts go through in pieces
// that end on a whole character.
constexpr std::size_t kPiece = std::size_t{1} << 30;

std::size_t Utf8Cut(std::string_view utf8, std::size_t at) {
    while (at > 0 && at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) {
        --at;
    }
    return at;
}

std::size_t Utf16Cut(std::wstring_view text, std::size_t at) {
    if (at > 0 && at < text.size() && text[at] >= 0xDC00 && text[at] <= 0xDFFF) {
        --at;
    }
    return at;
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
    std::string utf8;
    while (!text.empty()) {
        const std::size_t take = Utf16Cut(text, std::min(text.size(), kPiece));
        const auto size = static_cast<int>(take);
        const int bytes =
            ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
        const std::size_t at = utf8.size();
        utf8.resize(at + static_cast<std::size_t>(bytes));
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data() + at, bytes, nullptr,
                              nullptr);
        text.remove_prefix(take);
    }
    return utf8;
}

std::wstring WideOf(std::string_view utf8) {
    std::wstring text;
    while (!utf8.empty()) {
        const std::size_t take = Utf8Cut(utf8, std::min(utf8.size(), kPiece));
        const auto size = static_cast<int>(take);
        const int units = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
        const std::size_t at = text.size();
        text.resize(at + static_cast<std::size_t>(units));
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data() + at, units);
        utf8.remove_prefix(take);
    }
    return text;
}

}  // namespace platform::win32
