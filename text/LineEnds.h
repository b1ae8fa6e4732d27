#pragma once

#include <cstddef>
#include <string_view>

#include "text/FindUnits.h"

// Where a line of text ends, the same for a pane's text, a file's and a
// list's: CR, LF and NUL all end one.

namespace text {

template <typename CharT>
inline constexpr CharT kCrLfUnits[] = {CharT('\r'), CharT('\n')};

// The line break a pane keeps and every result is written with.
template <typename CharT>
constexpr std::basic_string_view<CharT> CrLf() noexcept {
    return {kCrLfUnits<CharT>, 2};
}

// Position of the first CR, LF or NUL in text[from, size), or `size`.
template <typename CharT>
std::size_t FindLineEnd(const CharT* text, std::size_t from, std::size_t size) noexcept {
    return FindUnits(text, from, size, CharT('\r'), CharT('\n'), CharT('\0'));
}

}  // namespace text
