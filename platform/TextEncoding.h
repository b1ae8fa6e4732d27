#pragma once

#include <string>
#include <string_view>

// Conversion between a file's bytes and the UTF-16 text of a pane. Code pages
// are ICU converter names: "UTF-8", "GB18030", "GBK", "windows-1252", ...
// An unknown code page name throws std::invalid_argument.

namespace platform {

// Decodes a file's bytes. A byte-order mark (UTF-8, UTF-16 LE or BE) wins over
// `codePage`; without one the bytes are read in `codePage`, and bytes it cannot
// decode become substitution characters. Every line break in the result is
// CR LF, and the text ends before its first NUL.
// Throws EEncodingError for invalid UTF-8 after a UTF-8 mark, and for a UTF-16
// mark followed by a single byte.
std::u16string TextFromFileBytes(std::string_view bytes, std::string_view codePage);

// Encodes pane text in `codePage`. Characters it cannot hold become its
// substitute; this never fails. A UTF-8, UTF-16LE or UTF-16BE code page gets
// its byte-order mark first, unless the text is empty (an empty pane gives an
// empty file).
std::string FileBytesFromText(std::u16string_view text, std::string_view codePage);

// The character set of the user's locale, or "UTF-8" for the C locale.
const std::string& SystemCodePage();

}  // namespace platform
