#pragma once

#include <vector>

namespace platform {

// Case folding one character for one, as a find that ignores case compares
// text: Unicode's simple case folding through ICU on Linux; on Windows, which
// has no ICU, the system's upper case then lower case (LCMapStringEx) of each
// character of the Basic Multilingual Plane, the others compared as they are.
// Neither folds one character into several: "ß" does not match "ss".
char32_t FoldCase(char32_t c) noexcept;

// Every character that folds as `c` does, `c` among them.
std::vector<char32_t> CaseVariants(char32_t c);

}  // namespace platform
