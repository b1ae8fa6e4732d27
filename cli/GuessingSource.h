#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/StreamConvert.h"

// Reading unmarked input in a UTF-8 code page that may be GB18030 instead
// (Encodings::guessGb18030, platform/Gb18030Guess.h). Kept out of the
// conversion's own file, so that the compiler's inlining there stays as it
// was for the common path.

namespace cli {

// The source of such input, which tells whether the input is GB18030 at the
// first byte that is not ASCII, from that byte and what follows it up to
// `lookAhead` bytes in all; what it reads ahead is held and given out before
// the source's next bytes.
class GuessingSource : public ByteSource {
  public:
    GuessingSource(ByteSource& source, std::size_t lookAhead) noexcept
        : source_(source), lookAhead_(lookAhead) {}

    std::size_t Read(char* buffer, std::size_t size) override;
    std::uint64_t Remaining() const override;

    // Given each piece before it is decoded, with `last` when no bytes follow
    // it: whether the input is GB18030, once that can be told.
    std::optional<bool> IsGb18030(std::string_view piece, bool last);

  private:
    ByteSource& source_;
    std::size_t lookAhead_;
    std::string held_;
    std::size_t at_ = 0;  // where the bytes still to give out start in held_
    bool ended_ = false;  // the source has given its last byte
};

}  // namespace cli
