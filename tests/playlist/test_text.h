#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "playlist/TStringList.h"
#include "support/Utf8Of.h"

using Lines = std::vector<std::u16string>;

inline Lines LinesOf(const playlist::TStringList& list) {
    Lines lines;
    for (std::ptrdiff_t i = 0; i < list.Count(); ++i) {
        lines.emplace_back(list[i]);
    }
    return lines;
}

// Each line followed by CR LF, as a list's text is written.
inline std::u16string CrLfText(const Lines& lines) {
    std::u16string text;
    for (const std::u16string& line : lines) {
        text += line + u"\r\n";
    }
    return text;
}
