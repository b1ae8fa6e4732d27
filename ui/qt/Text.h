#pragma once

#include <QString>
#include <QStringView>

#include <string_view>

// Text between the commands' UTF-16 and Qt's.

namespace ui {

inline QString qstr(std::u16string_view text) {
    return QStringView(text.data(), static_cast<qsizetype>(text.size())).toString();
}

// Valid as long as `text` is, unchanged.
inline std::u16string_view utf16(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace ui
