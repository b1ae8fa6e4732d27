#include "ui/win32/Text.h"

namespace winui {

std::wstring Wide(std::u16string_view text) {
    return {text.begin(), text.end()};
}

std::u16string Utf16(std::wstring_view text) {
    return {text.begin(), text.end()};
}

}  // namespace winui
