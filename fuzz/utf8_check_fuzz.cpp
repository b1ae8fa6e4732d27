// The vector checks of UTF-8 must find the same valid prefix as the check of
// one character at a time, from any start, so at any alignment of the blocks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/Utf8Check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    for (std::size_t start = 0; start < 4 && start <= all.size(); ++start) {
        const std::string_view bytes = all.substr(start);
        const std::size_t scalar = platform::detail::Utf8ValidPrefixScalar(bytes);
        if (platform::detail::Utf8ValidPrefixSse2(bytes) != scalar ||
            (platform::detail::HasAvx2() &&
             platform::detail::Utf8ValidPrefixAvx2(bytes) != scalar) ||
            platform::Utf8ValidPrefix(bytes) != scalar) {
            std::abort();
        }
    }
    return 0;
}
