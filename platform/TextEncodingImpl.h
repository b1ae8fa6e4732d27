#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/TextEncoding.h"

// The converters each system has, behind TextDecoder and TextEncoder.

namespace platform {

// Converters are called on pieces of at most this many bytes or units: ICU
// rejects buffers past 2^30 units, the system's functions take an int, and
// small pieces keep scratch memory small.
inline constexpr std::size_t kConverterPiece = std::size_t{1} << 20;

class TextDecoder::Impl {
  public:
    // The system's decoder for `codePage`; std::invalid_argument for a name
    // it has none for.
    static std::unique_ptr<Impl> Open(std::string_view codePage, bool strict);
    virtual ~Impl() = default;
    // `bytes` is at most kConverterPiece long.
    virtual void Decode(std::string_view bytes, bool last, std::u16string& out) = 0;

    std::uint64_t replaced_ = 0;
};

class TextEncoder::Impl {
  public:
    static std::unique_ptr<Impl> Open(std::string_view codePage);
    virtual ~Impl() = default;
    virtual std::string_view Mark() const noexcept = 0;
    // `text` is at most kConverterPiece long.
    virtual void Encode(std::u16string_view text, bool last, std::string& out) = 0;

    // Called once Encode() is done with `text`.
    void Encoded(std::u16string_view text) noexcept;

    // A system's converter wrote the substitute for the character at `at` of
    // the text Encode() was given (a position past it is taken as its end).
    void Substituted(std::u16string_view text, std::size_t at) noexcept;

    Substitutes substituted_;

  private:
    // From where in the text no line break has been looked for since the
    // last substitute, and whether that substitute's line is counted.
    std::size_t unlooked_ = 0;
    bool lineCounted_ = false;
};

}  // namespace platform
