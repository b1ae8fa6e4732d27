#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace text {

// UTF-16 units of valid UTF-8 text: one per character, two beyond U+FFFF.
inline std::size_t Utf16Units(std::string_view utf8) noexcept {
    std::size_t units = 0;
    std::size_t i = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time, as whole results are counted as they are made:
    // each byte lane counts continuation bytes and four-byte leads for up to
    // 255 blocks before the lanes are summed.
    const auto sum = [](__m128i lanes) {
        const __m128i halves = _mm_sad_epu8(lanes, _mm_setzero_si128());
        return static_cast<std::size_t>(_mm_cvtsi128_si64(halves)) +
               static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(halves, halves)));
    };
    while (utf8.size() - i >= 16) {
        const std::size_t blocks = std::min<std::size_t>((utf8.size() - i) / 16, 255);
        __m128i continuations = _mm_setzero_si128();
        __m128i fourByteLeads = _mm_setzero_si128();
        for (std::size_t b = 0; b < blocks; ++b, i += 16) {
            const __m128i block =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(utf8.data() + i));
            // Matching lanes are all ones, that is -1.
            continuations = _mm_sub_epi8(
                continuations,
                _mm_cmpeq_epi8(_mm_and_si128(block, _mm_set1_epi8('\xC0')), _mm_set1_epi8('\x80')));
            fourByteLeads = _mm_sub_epi8(
                fourByteLeads, _mm_cmpeq_epi8(_mm_max_epu8(block, _mm_set1_epi8('\xF0')), block));
        }
        units += blocks * 16 - sum(continuations) + sum(fourByteLeads);
    }
#endif
    for (; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        units += (byte & 0xC0) != 0x80;
        units += byte >= 0xF0;
    }
    return units;
}

}  // namespace text
