// Compiled for AVX2 (see CMakeLists.txt); called only where the processor has it.
#include <immintrin.h>

#include "platform/Utf8Check.h"
#include "platform/detail/Utf8CheckBlocks.h"

namespace platform::detail {
namespace {

struct Avx2 {
    using Register = __m256i;
    static Register Zero() noexcept { return _mm256_setzero_si256(); }
    static Register Set1(char c) noexcept { return _mm256_set1_epi8(c); }
    static Register Load(const char* p) noexcept {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static Register Or(Register a, Register b) noexcept { return _mm256_or_si256(a, b); }
    static Register And(Register a, Register b) noexcept { return _mm256_and_si256(a, b); }
    static Register Xor(Register a, Register b) noexcept { return _mm256_xor_si256(a, b); }
    static Register Gt(Register a, Register b) noexcept { return _mm256_cmpgt_epi8(a, b); }
    static Register Eq(Register a, Register b) noexcept { return _mm256_cmpeq_epi8(a, b); }
    static Register MaxU(Register a, Register b) noexcept { return _mm256_max_epu8(a, b); }
    static Register SubsU(Register a, Register b) noexcept { return _mm256_subs_epu8(a, b); }
    static Register Zeros(Register a) noexcept {
        return _mm256_cmpeq_epi8(a, _mm256_setzero_si256());
    }
    static bool AnyHigh(Register a) noexcept { return _mm256_movemask_epi8(a) != 0; }
    // The block's bytes moved up by N, the previous block's last N before
    // them: alignr works within each 128-bit lane, so the lower lane is
    // joined to the previous block's upper one first.
    template <int N>
    static Register Prev(Register cur, Register prev) noexcept {
        return _mm256_alignr_epi8(cur, _mm256_permute2x128_si256(prev, cur, 0x21), 16 - N);
    }
    static bool EndsInLead(Register block) noexcept {
        const __m256i limits =
            _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                             -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xEF),
                             static_cast<char>(0xDF), static_cast<char>(0xBF));
        return _mm256_movemask_epi8(Zeros(_mm256_subs_epu8(block, limits))) != -1;
    }
};

}  // namespace

std::size_t Utf8ValidPrefixAvx2(std::string_view bytes) noexcept {
    return ValidPrefixBlocks<Avx2>(bytes);
}

}  // namespace platform::detail
