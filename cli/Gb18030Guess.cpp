/*
 * Tells GB18030 from UTF-8 by trial decoding, and converts GB18030 to UTF-8. IsGb18030() reads
 * ahead into held_ and tries UTF-8 first, so bytes valid in both count as UTF-8; Read() then hands
 * out held_ before it goes back to the source.
 */
#include "cli/Gb18030Guess.h"

#include <algorithm>
#include <cstring>

#include "platform/Utf8Text.h"

namespace cli {
namespace {

// Whether `decoder` decodes `first`, then `then`, without replacing a byte;
// a part at a time, so that the text it makes stays small.
template <typename Text, typename Decoder>
bool DecodesCleanly(Decoder& decoder, std::string_view first, std::string_view then, bool last) {
    constexpr std::size_t kPart = 64 * 1024;
    Text text;
    for (const bool second : {false, true}) {
        const std::string_view bytes = second ? then : first;
        std::size_t at = 0;
        // Runs once even for empty bytes, so that `last` reaches the decoder and an unfinished
        // character at the end of the input is found.
        do {
            text.clear();
            const std::string_view part = bytes.substr(at, kPart);
            at += part.size();
            decoder.Decode(part, second && last && at == bytes.size(), text);
            if (decoder.Replaced() != 0) {
                return false;
            }
        } while (at < bytes.size());
    }
    return true;
}

}  // namespace

std::size_t Gb18030Guess::Read(char* buffer, std::size_t size) {
    if (at_ == held_.size()) {
        return ended_ ? 0 : source_.Read(buffer, size);
    }
    const std::size_t n = std::min(size, held_.size() - at_);
    std::memcpy(buffer, held_.data() + at_, n);
    at_ += n;
    if (at_ == held_.size()) {
        // Assigning a new string gives the memory back, which clear() would not.
        held_ = std::string();
        at_ = 0;
    }
    return n;
}

std::uint64_t Gb18030Guess::Remaining() const {
    return source_.Remaining() + (held_.size() - at_);
}

std::optional<bool> Gb18030Guess::IsGb18030(std::string_view piece, bool last) {
    const std::size_t ascii = platform::AsciiPrefix(piece);
    if (ascii == piece.size()) {
        return last ? std::optional<bool>(false) : std::nullopt;
    }
    const std::string_view rest = piece.substr(ascii);
    // The piece counts towards the look-ahead: with 4096 asked for and 1000 left in `rest`, up to
    // 3096 more are read.
    const std::size_t ahead = lookAhead_ > rest.size() ? lookAhead_ - rest.size() : 0;
    ended_ = last;
    while (!ended_ && held_.size() < ahead) {
        const std::size_t start = held_.size();
        held_.resize(ahead);
        const std::size_t n = source_.Read(held_.data() + start, ahead - start);
        held_.resize(start + n);
        ended_ = n == 0;
    }
    if (held_.empty()) {
        held_ = std::string();
    }
    platform::Utf8Decoder utf8(false);
    // Unless the input has ended, a character cut off by the look-ahead is not held against the
    // encoding.
    if (DecodesCleanly<std::string>(utf8, rest, held_, ended_)) {
        return false;
    }
    // Opened only now: its tables cost memory that UTF-8 input need not pay.
    platform::TextDecoder gb18030("GB18030");
    // Bytes that are clean in neither encoding give false too, so the input stays UTF-8.
    return DecodesCleanly<std::u16string>(gb18030, rest, held_, ended_);
}

void Gb18030ToUtf8::Decode(std::string_view bytes, bool last, std::string& out) {
    text_.clear();
    decoder_.Decode(bytes, last, text_);
    encoder_.Encode(text_, last, out);
}

}  // namespace cli
