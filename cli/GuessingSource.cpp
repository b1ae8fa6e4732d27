/*
 * Holds the input back just long enough to judge its encoding. IsGb18030 reads ahead into held_,
 * and Read hands those bytes out before it turns to the source again, so the judging loses
 * nothing.
 */
#include "cli/GuessingSource.h"

#include <algorithm>
#include <cstring>

#include "platform/Gb18030Guess.h"
#include "platform/Utf8Text.h"

namespace cli {

std::size_t GuessingSource::Read(char* buffer, std::size_t size) {
    // Once the source has reported its end during the look-ahead, it is not read again.
    if (at_ == held_.size()) {
        return ended_ ? 0 : source_.Read(buffer, size);
    }
    const std::size_t n = std::min(size, held_.size() - at_);
    std::memcpy(buffer, held_.data() + at_, n);
    at_ += n;
    if (at_ == held_.size()) {
        held_ = std::string();
        at_ = 0;
    }
    return n;
}

std::uint64_t GuessingSource::Remaining() const {
    return source_.Remaining() + (held_.size() - at_);
}

std::optional<bool> GuessingSource::IsGb18030(std::string_view piece, bool last) {
    const std::size_t ascii = platform::AsciiPrefix(piece);
    if (ascii == piece.size()) {
        return last ? std::optional<bool>(false) : std::nullopt;
    }
    const std::string_view rest = piece.substr(ascii);
    // The rest of the piece counts towards the look-ahead: with 100 wanted and 30 here, 70 are
    // read.
    const std::size_t ahead = lookAhead_ > rest.size() ? lookAhead_ - rest.size() : 0;
    ended_ = last;
    while (!ended_ && held_.size() < ahead) {
        const std::size_t start = held_.size();
        held_.resize(ahead);
        const std::size_t n = source_.Read(held_.data() + start, ahead - start);
        held_.resize(start + n);
        ended_ = n == 0;
    }
    // Resizing down to nothing keeps the buffer's memory; a fresh string gives it back.
    if (held_.empty()) {
        held_ = std::string();
    }
    return platform::IsGb18030(rest, held_, ended_);
}

}  // namespace cli
