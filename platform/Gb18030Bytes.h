#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/TextEncoding.h"

// Lists read and saved in GB18030 need not become text in between: every
// marker and separator of the three forms is ASCII that GB18030 never uses
// inside a character (no byte of a character past ASCII is below 0x30), so
// the exact rules can run on the bytes. What the bytes must be for that is
// what decoding them and encoding the text again would make of them.

namespace platform {

// Whether `codePage` names GB18030 itself (not GBK or code page 936, which
// hold less and substitute more).
bool IsGb18030CodePage(std::string_view codePage) noexcept;

// GB18030 bytes, piece by piece, as the GB18030 decoder followed by the
// GB18030 encoder would give them back: ASCII and the two-byte characters
// that come back unchanged are copied as they are, and only the rest (four
// bytes, bytes that do not decode) goes through the converters, up to the
// next byte that always stands for itself.
class Gb18030Bytes {
  public:
    // `codePage` is one IsGb18030CodePage() accepts.
    explicit Gb18030Bytes(std::string_view codePage);

    // Appends the bytes for `bytes` to `out`; `last` says no bytes follow.
    // At most four bytes come of each byte given, and of one held back.
    void Decode(std::string_view bytes, bool last, std::string& out);

    // How many bytes so far did not decode and became U+FFFD's bytes.
    std::uint64_t Replaced() const noexcept { return decoder_.Replaced(); }

  private:
    // Through the converters: `bytes` up to and with the first that stands
    // for itself; returns how many were taken.
    std::size_t Convert(std::string_view bytes, bool last, std::string& out);

    const std::uint64_t* sameTwoBytes_;  // a bit for each two-byte code that comes back as it was
    TextDecoder decoder_;
    TextEncoder encoder_;
    std::u16string text_;
    bool converting_ = false;  // the converters hold a character's start
    char lead_ = 0;            // a two-byte lead the last piece ended with
    bool leadHeld_ = false;
};

}  // namespace platform
