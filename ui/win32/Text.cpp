#include "ui/win32/Text.h"

#include <windows.h>

#include <algorithm>

namespace winui {
namespace {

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

std::wstring Wide(std::u16string_view text) {
    return {text.begin(), text.end()};
}

std::u16string Utf16(std::wstring_view text) {
    return {text.begin(), text.end()};
}

std::wstring WideFromUtf8(std::string_view utf8) {
    std::wstring wide;
    while (!utf8.empty()) {
        const std::size_t take = Utf8Cut(utf8, std::min(utf8.size(), kPiece));
        const auto size = static_cast<int>(take);
        const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
        const std::size_t at = wide.size();
        wide.resize(at + static_cast<std::size_t>(units));
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data() + at, units);
        utf8.remove_prefix(take);
    }
    return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
    std::string utf8;
    while (!text.empty()) {
        const std::size_t take = Utf16Cut(text, std::min(text.size(), kPiece));
        const auto size = static_cast<int>(take);
        const int bytes =
            WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
        const std::size_t at = utf8.size();
        utf8.resize(at + static_cast<std::size_t>(bytes));
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data() + at, bytes, nullptr,
                            nullptr);
        text.remove_prefix(take);
    }
    return utf8;
}

}  // namespace winui
