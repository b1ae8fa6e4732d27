// Invariants no input may break: the only failure is the line list's index
// error, and the result's text splits back into exactly the result's lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "playlist/ConvertPlaylist.h"

using namespace playlist;

namespace {

// First byte: target (-1 to 3). Second byte: odd means the rest is UTF-16LE,
// even means each byte is one character, which keeps seeds readable.
std::u16string TextOf(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    if (size == 0) {
        return text;
    }
    if (data[0] & 1) {
        for (std::size_t i = 1; i + 1 < size; i += 2) {
            text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
        }
    } else {
        text.assign(data + 1, data + size);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const int target = static_cast<int>(data[0] % 5) - 1;
    const std::u16string text = TextOf(data + 1, size - 1);

    TStringList result;
    bool notice = false;
    bool failed = false;
    try {
        notice = ConvertPlaylist(text, static_cast<TTargetFormat>(target), result);
    } catch (const EStringListError&) {
        failed = true;
    }
    // Anything else escaping is a bug; libFuzzer reports it as a crash.

    if (notice && (failed || result.Count() != 0)) {
        std::abort();
    }
    TStringList again;
    again.SetText(result.Text());
    if (again.Count() != result.Count()) {
        std::abort();
    }
    for (std::ptrdiff_t i = 0; i < result.Count(); ++i) {
        if (again[i] != result[i]) {
            std::abort();
        }
    }
    return 0;
}
