/*
 * Searches UTF-8 text for a needle, downwards or upwards with a wrap round the end, and words the
 * notice for a miss. FindText builds a Searcher from the needle; Down and Up walk over the
 * candidate places that Next and Previous find by one or two bytes, and MatchAt compares the whole
 * needle at each. Finder keeps the last request, so that a search can be repeated without the
 * dialog. The two functions at the end turn UTF-16 positions into byte offsets and back.
 */
#include "ui/commands/Find.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/CaseFold.h"
#include "text/Utf16Units.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace commands {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
// Past Unicode: an ill-formed byte of a text matches only itself.
constexpr char32_t kIllFormed = 0x110000;

// A decoded character and the bytes it took. The size is at least 1 even for an ill-formed byte,
// so loops that step by it come to an end.
struct Char {
    char32_t c;
    std::size_t size;
};

// Needs `left` to be at least 1. A stray continuation byte, a sequence cut off by the end of the
// text or one with a wrong continuation byte gives its first byte alone, as kIllFormed plus that
// byte, and decoding goes on at the next byte.
Char Decode(const unsigned char* p, std::size_t left) noexcept {
    const unsigned char b = p[0];
    if (b < 0x80) {
        return {b, 1};
    }
    const std::size_t size = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (size == 0 || size > left) {
        return {kIllFormed + b, 1};
    }
    // The shift leaves the lead byte's payload: for E4 BD A0 the size is 3, the mask 0x0F and c
    // starts as 4; the two following bytes make it 0x13D and then 0x4F60.
    char32_t c = b & (0x7F >> size);
    for (std::size_t i = 1; i < size; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            return {kIllFormed + b, 1};
        }
        c = (c << 6) | (p[i] & 0x3F);
    }
    return {c, size};
}

// The reverse of Decode: a value from kIllFormed up becomes the single raw byte it stands for, so
// a needle with broken bytes still yields the right bytes to look for.
std::string Encode(char32_t c) {
    std::string bytes;
    if (c >= kIllFormed) {
        bytes += static_cast<char>(c - kIllFormed);
    } else if (c < 0x80) {
        bytes += static_cast<char>(c);
    } else if (c < 0x800) {
        bytes += static_cast<char>(0xC0 | (c >> 6));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        bytes += static_cast<char>(0xE0 | (c >> 12));
        bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (c >> 18));
        bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (c & 0x3F));
    }
    return bytes;
}

// Most text and most needles are ASCII: their folding needs no look-up.
char32_t Fold(char32_t c) noexcept {
    if (c < 0x80) {
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    }
    return c < kIllFormed ? platform::FoldCase(c) : c;
}

// The bytes a match may start with, and the bytes that may follow them:
// only where both fit is a match tried, and the text is looked through
// sixteen bytes at a time for such places.
struct ByteSet {
    // `few` holds the first four different bytes for the block compare, while `count` runs on past
    // four; Few() then turns false and the search goes byte by byte through `has`.
    std::array<bool, 256> has{};
    std::array<unsigned char, 4> few{};
    std::size_t count = 0;

    void Add(unsigned char b) {
        if (!has[b]) {
            has[b] = true;
            if (count < few.size()) {
                few[count] = b;
            }
            ++count;
        }
    }
    bool Few() const { return count <= few.size(); }
};

class Searcher {
  public:
    // The needle must not be empty, as its first byte or character is read unchecked, and its
    // bytes must outlive the searcher, which keeps a view of them. The byte sets may let through
    // places that do not match, but must not leave out one that does.
    Searcher(std::string_view needle, bool matchCase) : needle_(needle), exact_(matchCase) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(needle.data());
        if (exact_) {
            first_.Add(bytes[0]);
            if (needle.size() > 1) {
                second_.Add(bytes[1]);
                useSecond_ = true;
            }
            maxLength_ = needle.size();
            return;
        }
        std::vector<char32_t> chars;
        for (std::size_t at = 0; at < needle.size();) {
            const Char ch = Decode(bytes + at, needle.size() - at);
            chars.push_back(ch.c);
            folded_.push_back(Fold(ch.c));
            at += ch.size;
        }
        // A match may be longer in bytes than the needle, since another case of a character can
        // take more bytes; four is the most that one character takes in UTF-8.
        maxLength_ = folded_.size() * 4;
        std::vector<std::string> starts;
        for (const char32_t v : Variants(chars[0])) {
            starts.push_back(Encode(v));
        }
        bool allLong = true;
        bool allShort = true;
        for (const std::string& s : starts) {
            first_.Add(static_cast<unsigned char>(s[0]));
            allLong = allLong && s.size() > 1;
            allShort = allShort && s.size() == 1;
        }
        // The second byte is checked only if it means the same thing for all variants of the first
        // character. If all are multi-byte, it is their own second byte; if all are single bytes,
        // it is the first byte of the next character. With mixed lengths, as "k" and the
        // three-byte Kelvin sign have, the first byte alone decides.
        if (allLong) {
            for (const std::string& s : starts) {
                second_.Add(static_cast<unsigned char>(s[1]));
            }
            useSecond_ = true;
        } else if (allShort && chars.size() > 1) {
            for (const char32_t v : Variants(chars[1])) {
                second_.Add(static_cast<unsigned char>(Encode(v)[0]));
            }
            useSecond_ = true;
        }
    }

    // The longest text a match can take.
    std::size_t MaxLength() const { return maxLength_; }

    // The end of the match that starts at `at`, or kNone.
    std::size_t MatchAt(std::string_view text, std::size_t at) const noexcept {
        if (exact_) {
            return text.size() - at >= needle_.size() &&
                           std::memcmp(text.data() + at, needle_.data(), needle_.size()) == 0
                       ? at + needle_.size()
                       : kNone;
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        for (const char32_t f : folded_) {
            if (at >= text.size()) {
                return kNone;
            }
            const Char ch = Decode(bytes + at, text.size() - at);
            if (Fold(ch.c) != f) {
                return kNone;
            }
            at += ch.size;
        }
        return at;
    }

    // The first place in [from, end) where a match may start, or end.
    std::size_t Next(std::string_view text, std::size_t from, std::size_t end) const noexcept {
        const auto* t = reinterpret_cast<const unsigned char*>(text.data());
        std::size_t i = from;
#ifdef __SSE2__
        if (first_.Few() && second_.Few()) {
            // Mask loads sixteen bytes at i and, with a second set, sixteen more at i + 1, so
            // seventeen bytes must be left in the text.
            const std::size_t look = useSecond_ ? 17 : 16;
            for (; i + look <= text.size() && i < end; i += 16) {
                const unsigned mask = Mask(t + i);
                if (mask != 0) {
                    // The lowest set bit is the earliest place in the block. The block may reach
                    // beyond `end`, so a hit there counts as none.
                    const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
                    return at < end ? at : end;
                }
            }
        }
#endif
        // Takes what the blocks left over, or the whole range when a set has more than four bytes.
        for (; i < end; ++i) {
            if (Fits(text, i)) {
                return i;
            }
        }
        return end;
    }

    // The last place in [from, before) where a match may start, or kNone.
    std::size_t Previous(std::string_view text, std::size_t from,
                         std::size_t before) const noexcept {
        std::size_t i = before;
#ifdef __SSE2__
        if (first_.Few() && second_.Few()) {
            const auto* t = reinterpret_cast<const unsigned char*>(text.data());
            // The block's second look reaches one byte past it.
            if (useSecond_ && i == text.size() && i > from) {
                --i;
                if (Fits(text, i)) {
                    return i;
                }
            }
            for (; i >= from + 16; i -= 16) {
                const unsigned mask = Mask(t + i - 16);
                if (mask != 0) {
                    // Bit 15 stands for the block's last byte, so the highest set bit is the
                    // latest place: with bits 3 and 9 set, clz gives 22 and the place is i - 16 +
                    // 9.
                    return i - 16 + static_cast<std::size_t>(31 - __builtin_clz(mask));
                }
            }
        }
#endif
        while (i > from) {
            --i;
            if (Fits(text, i)) {
                return i;
            }
        }
        return kNone;
    }

  private:
    static std::vector<char32_t> Variants(char32_t c) {
        if (c >= kIllFormed) {
            return {c};
        }
        return platform::CaseVariants(c);
    }

    bool Fits(std::string_view text, std::size_t at) const noexcept {
        const auto* t = reinterpret_cast<const unsigned char*>(text.data());
        // At the text's last byte there is no second byte to check, and a needle that needs one
        // cannot match there.
        return first_.has[t[at]] &&
               (!useSecond_ || (at + 1 < text.size() && second_.has[t[at + 1]]));
    }

#ifdef __SSE2__
    // Reads `few` up to `count`, so it may be called only for a set whose Few() is true.
    static __m128i AnyOf(__m128i block, const ByteSet& set) noexcept {
        __m128i hits = _mm_setzero_si128();
        for (std::size_t k = 0; k < set.count; ++k) {
            hits = _mm_or_si128(
                hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(set.few[k]))));
        }
        return hits;
    }

    // Bit k is set where byte k is in the first set and, if the second is in use, byte k + 1 is in
    // that one.
    unsigned Mask(const unsigned char* at) const noexcept {
        __m128i hits = AnyOf(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), first_);
        if (useSecond_) {
            hits = _mm_and_si128(
                hits, AnyOf(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1)), second_));
        }
        return static_cast<unsigned>(_mm_movemask_epi8(hits));
    }
#endif

    std::string_view needle_;
    bool exact_;
    std::vector<char32_t> folded_;
    ByteSet first_;
    ByteSet second_;
    bool useSecond_ = false;
    std::size_t maxLength_ = 0;
};

// `end` bounds where a match starts, not where it ends. Going on from at + 1 after a failed try
// keeps overlapping candidates: "aab" is found in "aaab" at 1.
std::optional<TextRange> Down(const Searcher& s, std::string_view text, std::size_t from,
                              std::size_t end) {
    for (std::size_t at = s.Next(text, from, end); at < end; at = s.Next(text, at + 1, end)) {
        if (const std::size_t to = s.MatchAt(text, at); to != kNone) {
            return TextRange{at, to};
        }
    }
    return std::nullopt;
}

// `limit` bounds the match's end too: one that starts before it but runs past it is passed over,
// and the search goes on further back.
std::optional<TextRange> Up(const Searcher& s, std::string_view text, std::size_t from,
                            std::size_t limit) {
    for (std::size_t at = s.Previous(text, from, limit); at != kNone;
         at = s.Previous(text, from, at)) {
        if (const std::size_t to = s.MatchAt(text, at); to != kNone && to <= limit) {
            return TextRange{at, to};
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<TextRange> FindText(std::string_view text, const FindRequest& request,
                                  TextRange selection) {
    if (request.needle.empty() || text.empty()) {
        return std::nullopt;
    }
    const Searcher searcher(request.needle, request.matchCase);
    // Starting down from the selection's end and up from its start keeps a repeated search from
    // finding the selected match again until it wraps. Both are held to the text's size, which the
    // searcher relies on.
    const std::size_t after = std::min(selection.to, text.size());
    const std::size_t before = std::min(selection.from, text.size());
    if (!request.up) {
        if (auto found = Down(searcher, text, after, text.size())) {
            return found;
        }
        // Looks at starts before `after`, so a match that begins inside or before the selection
        // and runs beyond it is found too.
        return Down(searcher, text, 0, after);
    }
    // Only a match that starts this near `before` can end past it, and it is
    // all the wrapped search has left to look at.
    const std::size_t maxLength = searcher.MaxLength();
    // With `before` at 100 and three folded characters, maxLength is 12 and the search goes back
    // to 88. The check keeps the unsigned subtraction from wrapping near the start.
    const std::size_t near = before > maxLength ? before - maxLength : 0;
    if (auto found = Up(searcher, text, 0, before)) {
        return found;
    }
    return Up(searcher, text, near, text.size());
}

bool Finder::Find(FindPane& pane, const FindRequest& request, const Notice& notice) {
    // Kept before the search, so a text that was not found can be looked for again too.
    last_ = request;
    const std::string_view text = pane.Utf8();
    if (const auto found = FindText(text, request, pane.Selection())) {
        pane.Select(*found);
        return true;
    }
    notice(NotFoundText(request.needle));
    return false;
}

bool Finder::FindAgain(FindPane& pane, bool up, const Notice& notice) {
    if (last_.needle.empty()) {
        return false;
    }
    // The dialog keeps the direction it was given.
    const bool dialogUp = last_.up;
    // A copy, because Find stores the request it is given into last_, direction included; that is
    // why the dialog's direction is put back afterwards.
    FindRequest request = last_;
    request.up = up;
    Find(pane, request, notice);
    last_.up = dialogUp;
    // True means that there was a request to repeat, not that it was found.
    return true;
}

std::u16string NotFoundText(std::string_view needle) {
    std::u16string text = u"找不到“";
    const auto* bytes = reinterpret_cast<const unsigned char*>(needle.data());
    for (std::size_t at = 0; at < needle.size();) {
        const Char ch = Decode(bytes + at, needle.size() - at);
        // Ill-formed bytes must be replaced first: their values lie above 0x10000 and would
        // otherwise be split into surrogates. U+1F600 becomes D83D DE00.
        const char32_t c = ch.c >= kIllFormed ? 0xFFFD : ch.c;
        if (c >= 0x10000) {
            text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            text += static_cast<char16_t>(c);
        }
        at += ch.size;
    }
    return text + u"”。";
}

// Counts one unit for each lead byte and a second for a four-byte one. A position between two
// surrogates moves to the character's end: in "a😀b", 2 units give offset 5. More units than the
// text has give its size.
std::size_t Utf8OffsetOfUnits(std::string_view utf8, std::size_t units) noexcept {
    std::size_t at = 0;
    for (std::size_t counted = 0; at < utf8.size() && counted < units; ++at) {
        const auto b = static_cast<unsigned char>(utf8[at]);
        counted += (b & 0xC0) != 0x80;
        counted += b >= 0xF0;
    }
    // The rest of a character whose units were counted.
    while (at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) {
        ++at;
    }
    return at;
}

std::size_t UnitsOfUtf8Offset(std::string_view utf8, std::size_t offset) noexcept {
    // substr cuts an offset past the end down to the text's size.
    return text::Utf16Units(utf8.substr(0, offset));
}

}  // namespace commands
