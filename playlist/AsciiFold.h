#pragma once

#include <cstddef>
#include <string_view>

namespace playlist {

// List markers (#EXTM3U, #EXTINF, #genre#...) match in any letter case. They
// are ASCII, so only the 26 ASCII letter pairs fold and every other character
// must be equal: no byte of a multi-byte UTF-8 character is ASCII, and no
// UTF-16 unit of a non-ASCII character is either.
template <typename CharT>
constexpr CharT FoldAscii(CharT c) noexcept {
    return (c >= CharT('a') && c <= CharT('z')) ? static_cast<CharT>(c - CharT('a') + CharT('A'))
                                                : c;
}

// Whether `text` starts with the ASCII `marker`, letters folded.
template <typename CharT, typename MarkerT>
constexpr bool StartsWithFolded(std::basic_string_view<CharT> text,
                                std::basic_string_view<MarkerT> marker) noexcept {
    if (text.size() < marker.size()) {
        return false;
    }
    for (std::size_t i = 0; i < marker.size(); ++i) {
        if (FoldAscii(text[i]) != FoldAscii(static_cast<CharT>(marker[i]))) {
            return false;
        }
    }
    return true;
}

template <typename CharT>
constexpr bool StartsWithFolded(std::basic_string_view<CharT> text,
                                std::string_view marker) noexcept {
    return StartsWithFolded<CharT, char>(text, marker);
}

// Where the ASCII `marker` first stands in `text` from `from` on, letters
// folded, or npos. Its first character is found as it is, so it must not be
// a letter.
template <typename CharT, typename MarkerT>
constexpr std::size_t FindFolded(std::basic_string_view<CharT> text,
                                 std::basic_string_view<MarkerT> marker,
                                 std::size_t from = 0) noexcept {
    const auto first = static_cast<CharT>(marker.front());
    for (std::size_t at = text.find(first, from); at != text.npos; at = text.find(first, at + 1)) {
        if (StartsWithFolded(text.substr(at), marker)) {
            return at;
        }
    }
    return text.npos;
}

template <typename CharT>
constexpr std::size_t FindFolded(std::basic_string_view<CharT> text, std::string_view marker,
                                 std::size_t from = 0) noexcept {
    return FindFolded<CharT, char>(text, marker, from);
}

}  // namespace playlist
