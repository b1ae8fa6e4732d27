/*
 * Measures how many bytes from the start of a string are well-formed UTF-8. Utf8ValidPrefix()
 * sends short input to the scalar loop and the rest to the AVX2 or SSE2 routine, depending on the
 * processor. Where the target is not x86, the vector entry points are still defined but run the
 * scalar loop.
 */
#include "platform/Utf8Check.h"

#include "platform/Utf8Text.h"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>

#include "platform/detail/Utf8CheckBlocks.h"
#endif

namespace platform {
namespace detail {

std::size_t Utf8ValidPrefixScalar(std::string_view bytes) noexcept {
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Zero means a character cut off by the end, a negative length an ill-formed one; both
        // stop the count before it, so 61 C3 gives 1.
        const int length = Utf8CharLength(bytes.substr(at));
        if (length <= 0) {
            break;
        }
        at += static_cast<std::size_t>(length);
    }
    return at;
}

#if defined(__x86_64__) || defined(__i386__)
namespace {

struct Sse2 {
    using Register = __m128i;
    static Register Zero() noexcept { return _mm_setzero_si128(); }
    static Register Set1(char c) noexcept { return _mm_set1_epi8(c); }
    static Register Load(const char* p) noexcept {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    static Register Or(Register a, Register b) noexcept { return _mm_or_si128(a, b); }
    static Register And(Register a, Register b) noexcept { return _mm_and_si128(a, b); }
    static Register Xor(Register a, Register b) noexcept { return _mm_xor_si128(a, b); }
    // The comparison is signed: bytes 80..FF are negative and so rank below ASCII.
    static Register Gt(Register a, Register b) noexcept { return _mm_cmpgt_epi8(a, b); }
    static Register Eq(Register a, Register b) noexcept { return _mm_cmpeq_epi8(a, b); }
    static Register MaxU(Register a, Register b) noexcept { return _mm_max_epu8(a, b); }
    static Register SubsU(Register a, Register b) noexcept { return _mm_subs_epu8(a, b); }
    static Register Zeros(Register a) noexcept { return _mm_cmpeq_epi8(a, _mm_setzero_si128()); }
    static bool AnyHigh(Register a) noexcept { return _mm_movemask_epi8(a) != 0; }
    // The block's bytes moved up by N, the previous block's last N before them.
    template <int N>
    static Register Prev(Register cur, Register prev) noexcept {
        // For N = 1, the previous block's byte 15 lands at 0 and this block's byte 0 at 1.
        return _mm_or_si128(_mm_slli_si128(cur, N), _mm_srli_si128(prev, 16 - N));
    }
    // Whether the block ends in a character the next block must complete.
    static bool EndsInLead(Register block) noexcept {
        // The subtraction stops at zero, so a byte leaves something only above its limit: a lead
        // in the last place, one of three or four bytes in the last two, one of four in the last
        // three. An ending of E2 82 leaves 3 at E2 and gives true; C3 A9 leaves nothing.
        const __m128i limits = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                             static_cast<char>(0xEF), static_cast<char>(0xDF),
                                             static_cast<char>(0xBF));
        return _mm_movemask_epi8(Zeros(_mm_subs_epu8(block, limits))) != 0xFFFF;
    }
};

}  // namespace

std::size_t Utf8ValidPrefixSse2(std::string_view bytes) noexcept {
    return ValidPrefixBlocks<Sse2>(bytes);
}

bool HasAvx2() noexcept {
    // The processor is asked on the first call only; later calls read the stored answer.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#else
std::size_t Utf8ValidPrefixSse2(std::string_view bytes) noexcept {
    return Utf8ValidPrefixScalar(bytes);
}

std::size_t Utf8ValidPrefixAvx2(std::string_view bytes) noexcept {
    return Utf8ValidPrefixScalar(bytes);
}

bool HasAvx2() noexcept {
    return false;
}
#endif

}  // namespace detail

std::size_t Utf8ValidPrefix(std::string_view bytes) noexcept {
    // Short pieces are not worth a vector's set-up.
    if (bytes.size() < 16) {
        return detail::Utf8ValidPrefixScalar(bytes);
    }
    // The AVX2 routine may run only after this test, as its instructions fault on a processor
    // without them.
    return detail::HasAvx2() ? detail::Utf8ValidPrefixAvx2(bytes)
                             : detail::Utf8ValidPrefixSse2(bytes);
}

}  // namespace platform
