#include "platform/Utf8Text.h"

#include <algorithm>
#include <cstring>

#include "platform/Errors.h"
#include "platform/Utf8Check.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace platform {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Index of the first byte at or after `from` that is not ASCII, or `size`.
std::size_t SkipAscii(const char* bytes, std::size_t from, std::size_t size) noexcept {
    std::size_t i = from;
#ifdef __SSE2__
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(block));
        if (mask != 0) {
            return i + static_cast<std::size_t>(__builtin_ctz(mask));
        }
    }
#endif
    while (i < size && static_cast<unsigned char>(bytes[i]) < 0x80) {
        ++i;
    }
    return i;
}

}  // namespace

std::size_t AsciiPrefix(std::string_view bytes) noexcept {
    return SkipAscii(bytes.data(), 0, bytes.size());
}

int Utf8CharLength(std::string_view bytes) noexcept {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    const unsigned lead = b[0];
    if (lead < 0x80) {
        return 1;
    }
    int length = 0;
    // The second byte's range depends on the lead (no overlong forms, no
    // surrogates, nothing above U+10FFFF); later ones are always 80..BF.
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        if (static_cast<std::size_t>(i) == size) {
            return 0;
        }
        const unsigned c = b[i];
        if (c < low || c > high) {
            return -i;
        }
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

void Utf8Decoder::Invalid(std::size_t bytes, std::string& out) {
    if (strict_) {
        throw platform::DecodeError();
    }
    replaced_ += bytes;
    out.append(kReplacement);
}

void Utf8Decoder::Decode(std::string_view bytes, bool last, std::string& out) {
    std::size_t pos = 0;
    // First the character cut at the end of the previous piece.
    if (cutSize_ != 0) {
        const std::size_t taken = std::min(bytes.size(), sizeof cut_ - cutSize_);
        char joined[sizeof cut_ * 2];
        std::memcpy(joined, cut_, cutSize_);
        // An empty piece may have no data pointer at all.
        std::copy_n(bytes.data(), taken, joined + cutSize_);
        const int length = Utf8CharLength(std::string_view(joined, cutSize_ + taken));
        if (length == 0) {
            // Still unfinished: the piece was too short to tell.
            std::copy_n(bytes.data(), taken, cut_ + cutSize_);
            cutSize_ += taken;
            if (!last) {
                return;
            }
            Invalid(cutSize_, out);
            cutSize_ = 0;
            return;
        }
        // A cut character was a well-formed beginning, so whatever it turns
        // out to be covers at least the bytes already held.
        const std::size_t used = static_cast<std::size_t>(length > 0 ? length : -length);
        if (length > 0) {
            out.append(joined, used);
        } else {
            Invalid(used, out);
        }
        pos = used - cutSize_;
        cutSize_ = 0;
    }

    const char* const data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t runStart = pos;
    while (pos < size) {
        pos += Utf8ValidPrefix(bytes.substr(pos));
        if (pos == size) {
            break;
        }
        const int length = Utf8CharLength(bytes.substr(pos));
        if (length > 0) {
            pos += static_cast<std::size_t>(length);
            continue;
        }
        out.append(data + runStart, pos - runStart);
        if (length == 0) {
            if (last) {
                Invalid(size - pos, out);
            } else {
                cutSize_ = size - pos;
                std::memcpy(cut_, data + pos, cutSize_);
            }
            return;
        }
        Invalid(static_cast<std::size_t>(-length), out);
        pos += static_cast<std::size_t>(-length);
        runStart = pos;
    }
    out.append(data + runStart, size - runStart);
}

}  // namespace platform
