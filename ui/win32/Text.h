#pragma once

#include <string>
#include <string_view>

// Text between the commands' UTF-8 and UTF-16 and the system's wide
// characters.

namespace winui {

std::wstring Wide(std::u16string_view text);
std::wstring WideFromUtf8(std::string_view utf8);
// An unpaired surrogate, which UTF-8 cannot hold, becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view text);
std::u16string Utf16(std::wstring_view text);

}  // namespace winui
