#pragma once

#include <cstddef>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
    std::size_t i = from;
#ifdef __SSE2__
    // Sixteen bytes at a time: lines are tens of characters long, so most of
    // a line is passed over in a few steps.
    constexpr std::size_t kStep = 16 / sizeof(CharT);
    static_assert(sizeof(CharT) == 1 || sizeof(CharT) == 2);
    for (; i + kStep <= size; i += kStep) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        __m128i hits;
        if constexpr (sizeof(CharT) == 1) {
            hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\r')),
                                             _mm_cmpeq_epi8(block, _mm_set1_epi8('\n'))),
                                _mm_cmpeq_epi8(block, _mm_setzero_si128()));
        } else {
            hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(block, _mm_set1_epi16('\r')),
                                             _mm_cmpeq_epi16(block, _mm_set1_epi16('\n'))),
                                _mm_cmpeq_epi16(block, _mm_setzero_si128()));
        }
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask != 0) {
            return i + static_cast<std::size_t>(__builtin_ctz(mask)) / sizeof(CharT);
        }
    }
#endif
    for (; i < size; ++i) {
        const CharT c = text[i];
        if (c == CharT('\r') || c == CharT('\n') || c == CharT('\0')) {
            break;
        }
    }
    return i;
}

}  // namespace text
