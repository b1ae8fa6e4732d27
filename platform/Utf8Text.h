#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// UTF-8 bytes to UTF-8 text, piece by piece, as the text layer's UTF-8
// decoder followed by its UTF-8 encoder would give them, without the round
// trip through UTF-16: valid text is copied as it is, each maximal ill-formed
// subpart becomes one U+FFFD, or, when strict, throws platform::DecodeError.
// A character cut between two pieces is completed by the next one.
class Utf8Decoder {
  public:
    explicit Utf8Decoder(bool strict) noexcept : strict_(strict) {}

    // Appends the text of `bytes` to `out`; `last` says no bytes follow.
    void Decode(std::string_view bytes, bool last, std::string& out);

    // How many bytes so far were ill-formed and replaced.
    std::uint64_t Replaced() const noexcept { return replaced_; }

  private:
    // `bytes` ill-formed bytes make one U+FFFD.
    void Invalid(std::size_t bytes, std::string& out);

    bool strict_;
    char cut_[4] = {};
    std::size_t cutSize_ = 0;
    std::uint64_t replaced_ = 0;
};

// How many bytes at the start of `bytes` are ASCII.
std::size_t AsciiPrefix(std::string_view bytes) noexcept;

// How many bytes at the start of `bytes` form one character: 1 to 4 for a
// well-formed one; 0 when they are a well-formed beginning that ends too
// soon; -k when they are ill-formed, k being the maximal subpart's length.
int Utf8CharLength(std::string_view bytes) noexcept;

}  // namespace platform
