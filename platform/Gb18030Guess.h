#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/TextEncoding.h"

// Lists saved on Chinese systems come in GBK without a mark. Read in a UTF-8
// code page they would be garbled, so unmarked bytes there that are not UTF-8
// but are GB18030 are read as GB18030. ASCII reads the same in both, so the
// choice is made at the first byte that is not ASCII, on that byte and those
// that follow it up to a look-ahead; later bytes do not change it.

namespace platform {

// How far the guess looks from the first byte that is not ASCII.
inline constexpr std::size_t kGb18030LookAhead = std::size_t{1} << 20;

// The code page GB18030 is read in: "GB18030", or "GBK" (code page 936, which
// reads the GBK range of it) on a system without a GB18030 converter.
const std::string& Gb18030CodePage();

// Whether the bytes from the first byte that is not ASCII, `ahead` and then
// `more`, are not valid UTF-8 but are valid GB18030; `ended` when the input
// ends with them, so that a character they cut short counts as invalid.
bool IsGb18030(std::string_view ahead, std::string_view more, bool ended);

// GB18030 bytes as UTF-8 text, for readers that stay in UTF-8. Nothing is
// lost on the way: GB18030 decodes to no unpaired surrogate.
class Gb18030ToUtf8 {
  public:
    Gb18030ToUtf8() : decoder_(Gb18030CodePage()), encoder_("UTF-8") {}
    void Decode(std::string_view bytes, bool last, std::string& out);
    std::uint64_t Replaced() const noexcept { return decoder_.Replaced(); }

  private:
    TextDecoder decoder_;
    TextEncoder encoder_;
    std::u16string text_;
};

}  // namespace platform
