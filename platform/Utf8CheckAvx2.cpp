// Compiled for AVX2 (see CMakeLists.txt); called only where the processor has it.
#include <immintrin.h>

#include <cstdint>

#include "platform/Utf8Check.h"
#include "platform/detail/Utf8CheckBlocks.h"

namespace platform::detail {
namespace {

struct Avx2 {
    static __m256i Load(const char* p) noexcept {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static bool AnyHigh(__m256i a) noexcept { return _mm256_movemask_epi8(a) != 0; }
    // The block's bytes moved up by N, the previous block's last N before
    // them: alignr works within each 128-bit lane, so the lower lane is
    // joined to the previous block's upper one first.
    template <int N>
    static __m256i Prev(__m256i cur, __m256i prev) noexcept {
        return _mm256_alignr_epi8(cur, _mm256_permute2x128_si256(prev, cur, 0x21), 16 - N);
    }
    static bool EndsInLead(__m256i block) noexcept {
        const __m256i limits =
            _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                             -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xEF),
                             static_cast<char>(0xDF), static_cast<char>(0xBF));
        const __m256i over = _mm256_subs_epu8(block, limits);
        return _mm256_movemask_epi8(_mm256_cmpeq_epi8(over, _mm256_setzero_si256())) != -1;
    }
};

// AVX2 can look sixteen bytes up by four bits each (vpshufb), so a byte
// and the one before it are told apart by three looks into tables of what
// each nibble allows: a pair is a fault where all three say the same fault.
// A continuation after a continuation is one, unless a lead two or three
// bytes back asks for it.
enum Fault : std::uint8_t {
    kTooShort = 1 << 0,   // a lead, then no continuation
    kTooLong = 1 << 1,    // ASCII, then a continuation
    kOverlong3 = 1 << 2,  // E0, then 80..9F
    kTooLarge = 1 << 3,   // F4, then 90..BF; F5.., then a continuation
    kSurrogate = 1 << 4,  // ED, then A0..BF
    kOverlong2 = 1 << 5,  // C0 or C1, then a continuation
    kOverlong4 = 1 << 6,  // F0, then 80..8F; shares its bit with F5.. then 80..8F
    kTwoConts = 1 << 7,   // a continuation, then a continuation
};
constexpr std::uint8_t kTooLarge1000 = kOverlong4;
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

// The tables, each for one nibble: the previous byte's high and low ones,
// this byte's high one.
constexpr std::uint8_t kFirstHigh[16] = {
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTwoConts,
    kTwoConts,
    kTwoConts,
    kTwoConts,
    kTooShort | kOverlong2,
    kTooShort,
    kTooShort | kOverlong3 | kSurrogate,
    kTooShort | kTooLarge | kTooLarge1000 | kOverlong4,
};
constexpr std::uint8_t kFirstLow[16] = {
    kCarry | kOverlong3 | kOverlong2 | kOverlong4,
    kCarry | kOverlong2,
    kCarry,
    kCarry,
    kCarry | kTooLarge,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
};
constexpr std::uint8_t kSecondHigh[16] = {
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
};

__m256i Table(const std::uint8_t (&table)[16]) noexcept {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
}

}  // namespace

std::size_t Utf8ValidPrefixAvx2(std::string_view bytes) noexcept {
    const char* const data = bytes.data();
    const std::size_t size = bytes.size();
    const __m256i firstHigh = Table(kFirstHigh);
    const __m256i firstLow = Table(kFirstLow);
    const __m256i secondHigh = Table(kSecondHigh);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i third = _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80));
    const __m256i fourth = _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80));
    const __m256i high = _mm256_set1_epi8(static_cast<char>(0x80));
    const auto highNibble = [&](__m256i v) {
        return _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
    };
    __m256i prev = _mm256_setzero_si256();
    std::size_t at = 0;
    for (; at + 32 <= size; at += 32) {
        const __m256i cur = Avx2::Load(data + at);
        // ASCII after a complete character: most blocks of a list.
        if (!Avx2::AnyHigh(cur) && !Avx2::EndsInLead(prev)) {
            prev = cur;
            continue;
        }
        const __m256i p1 = Avx2::Prev<1>(cur, prev);
        const __m256i faults = _mm256_and_si256(
            _mm256_and_si256(_mm256_shuffle_epi8(firstHigh, highNibble(p1)),
                             _mm256_shuffle_epi8(firstLow, _mm256_and_si256(p1, nibble))),
            _mm256_shuffle_epi8(secondHigh, highNibble(cur)));
        // A lead of three or four bytes two or three back asks for a
        // continuation here: those subtract to 0x80 and above.
        const __m256i asked =
            _mm256_and_si256(_mm256_or_si256(_mm256_subs_epu8(Avx2::Prev<2>(cur, prev), third),
                                             _mm256_subs_epu8(Avx2::Prev<3>(cur, prev), fourth)),
                             high);
        if (!_mm256_testz_si256(_mm256_xor_si256(asked, faults), _mm256_xor_si256(asked, faults))) {
            break;
        }
        prev = cur;
    }
    return FinishScalar(bytes, at);
}

}  // namespace platform::detail
