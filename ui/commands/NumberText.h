#pragma once

#include <cstdint>
#include <string>

namespace commands {

// A count in the window's texts: its digits, nothing more.
inline std::u16string NumberText(std::uint64_t n) {
    const std::string digits = std::to_string(n);
    return {digits.begin(), digits.end()};
}

}  // namespace commands
