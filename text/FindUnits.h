#pragma once

#include <cstddef>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace text {

// Position of the first unit of text[from, size) that is one of `units`, or
// `size`. Line ends, quotes and separators are looked for on every line of
// a list, so sixteen bytes are looked at a step where the processor can.
template <typename CharT, typename... Units>
std::size_t FindUnits(const CharT* text, std::size_t from, std::size_t size,
                      Units... units) noexcept {
    static_assert(sizeof(CharT) == 1 || sizeof(CharT) == 2);
    std::size_t i = from;
#ifdef __SSE2__
    constexpr std::size_t kStep = 16 / sizeof(CharT);
    for (; i + kStep <= size; i += kStep) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        __m128i hits;
        if constexpr (sizeof(CharT) == 1) {
            hits = (_mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(units))) | ...);
        } else {
            hits = (_mm_cmpeq_epi16(block, _mm_set1_epi16(static_cast<short>(units))) | ...);
        }
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask != 0) {
            return i + static_cast<std::size_t>(__builtin_ctz(mask)) / sizeof(CharT);
        }
    }
#endif
    for (; i < size; ++i) {
        const CharT c = text[i];
        if (((c == static_cast<CharT>(units)) || ...)) {
            break;
        }
    }
    return i;
}

}  // namespace text
