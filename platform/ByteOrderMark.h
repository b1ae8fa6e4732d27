#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

namespace platform {

inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
inline constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
inline constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
// How many first bytes tell a file's mark, unless the file ends before.
inline constexpr std::size_t kMarkBytes = kUtf8Mark.size();

// The mark a file's bytes start with; a mark wins over any code page.
enum class ByteOrderMark { kNone, kUtf8, kUtf16Le, kUtf16Be };

// `head` holds the file's first kMarkBytes bytes, or all of a shorter file.
// FF FE 00 00 counts as UTF-16 little-endian too.
constexpr ByteOrderMark MarkOf(std::string_view head) noexcept {
    if (head.starts_with(kUtf8Mark)) {
        return ByteOrderMark::kUtf8;
    }
    if (head.starts_with(kUtf16LeMark)) {
        return ByteOrderMark::kUtf16Le;
    }
    if (head.starts_with(kUtf16BeMark)) {
        return ByteOrderMark::kUtf16Be;
    }
    return ByteOrderMark::kNone;
}

// A file's first bytes, gathered from pieces cut anywhere until its mark can
// be told.
class MarkSniff {
  public:
    // Takes from the front of `bytes` what the mark still needs. The mark once
    // kMarkBytes bytes have come, or `last` says no more will.
    constexpr std::optional<ByteOrderMark> Take(std::string_view& bytes, bool last) noexcept {
        const std::size_t take = std::min(kMarkBytes - size_, bytes.size());
        std::copy_n(bytes.data(), take, head_ + size_);
        size_ += take;
        bytes.remove_prefix(take);
        if (size_ < kMarkBytes && !last) {
            return std::nullopt;
        }
        return MarkOf(Head());
    }

    // Every byte taken, the mark's included.
    constexpr std::string_view Head() const noexcept { return {head_, size_}; }

  private:
    char head_[kMarkBytes] = {};
    std::size_t size_ = 0;
};

// What unmarked bytes look like when they are UTF-16 of ASCII text: a NUL on
// every other byte of the first line (to its line break, or all of `head`
// when it holds none), never on the others. kNone for anything else.
constexpr ByteOrderMark UnmarkedUtf16Of(std::string_view head) noexcept {
    for (const ByteOrderMark order : {ByteOrderMark::kUtf16Le, ByteOrderMark::kUtf16Be}) {
        const std::size_t zero = order == ByteOrderMark::kUtf16Le ? 1 : 0;
        std::size_t units = 0;
        for (std::size_t at = 0; at + 1 < head.size(); at += 2, ++units) {
            const char c = head[at + 1 - zero];
            if (head[at + zero] != '\0' || c == '\0') {
                units = 0;
                break;
            }
            if (c == '\n' || c == '\r') {
                break;
            }
        }
        if (units > 0) {
            return order;
        }
    }
    return ByteOrderMark::kNone;
}

constexpr std::size_t MarkSize(ByteOrderMark mark) noexcept {
    switch (mark) {
        case ByteOrderMark::kNone:
            return 0;
        case ByteOrderMark::kUtf8:
            return kUtf8Mark.size();
        case ByteOrderMark::kUtf16Le:
        case ByteOrderMark::kUtf16Be:
            return kUtf16LeMark.size();
    }
    return 0;
}

}  // namespace platform
