#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "playlist/ConvertPlaylist.h"

// Which file-name extensions stand for which target format: the window's
// format choice and save dialog show them, and the command line tells a
// target by an output's name with them.

namespace playlist {

struct FormatExtension {
    std::string_view extension;  // without its dot, in lower case
    TTargetFormat format;
    bool inSaveDialog;  // one of the save dialog's file types
};

// A format's own extension comes first among its extensions.
inline constexpr FormatExtension kFormatExtensions[] = {
    {"txt", tfTxt, true},   {"tv", tfTxt, true},  {"m3u", tfM3u, true},
    {"m3u8", tfM3u, false}, {"dpl", tfDpl, true},
};

constexpr std::string_view ExtensionOf(TTargetFormat format) {
    for (const FormatExtension& e : kFormatExtensions) {
        if (e.format == format) {
            return e.extension;
        }
    }
    return {};
}

// The format an extension (without its dot, in any case) stands for.
constexpr std::optional<TTargetFormat> FormatOfExtension(std::string_view extension) {
    for (const FormatExtension& e : kFormatExtensions) {
        if (e.extension.size() == extension.size()) {
            bool same = true;
            for (std::size_t i = 0; i < extension.size(); ++i) {
                const char c = extension[i];
                same = same && (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) ==
                                   e.extension[i];
            }
            if (same) {
                return e.format;
            }
        }
    }
    return std::nullopt;
}

// Patterns as file dialogs take them ("*.txt"), made from the table when the
// program is compiled.
class PatternText {
  public:
    constexpr void Append(std::string_view ascii) {
        for (const char c : ascii) {
            text_[size_++] = static_cast<char16_t>(c);
        }
    }
    constexpr operator std::u16string_view() const { return {text_, size_}; }

  private:
    char16_t text_[64] = {};
    std::size_t size_ = 0;
};

constexpr PatternText PatternOf(TTargetFormat format) {
    PatternText pattern;
    pattern.Append("*.");
    pattern.Append(ExtensionOf(format));
    return pattern;
}

// The format choice's items, in the order of TTargetFormat.
inline constexpr PatternText kFormatPatterns[] = {PatternOf(tfTxt), PatternOf(tfM3u),
                                                  PatternOf(tfDpl)};

// The save dialog's file types: each pattern as its own display name, "|"
// between all ("*.txt|*.txt|*.tv|*.tv|...").
inline constexpr PatternText kSaveDialogFilter = [] {
    PatternText filter;
    bool first = true;
    for (const FormatExtension& e : kFormatExtensions) {
        for (int twice = 0; e.inSaveDialog && twice < 2; ++twice) {
            filter.Append(first ? "*." : "|*.");
            filter.Append(e.extension);
            first = false;
        }
    }
    return filter;
}();

}  // namespace playlist
