#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Gb18030Bytes.h"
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

}  // namespace platform
