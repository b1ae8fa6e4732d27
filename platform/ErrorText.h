#pragma once

#include <string>

namespace platform {

// A system's error text as a message part: without trailing blanks, control
// characters or periods (the message box adds its own period).
std::string TrimmedErrorText(std::string text);

}  // namespace platform
