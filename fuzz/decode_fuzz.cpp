// Decodes arbitrary bytes as a file's content and encodes the result again.
// Input byte 0 picks the code page, the rest is the file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/Errors.h"
#include "platform/TextEncoding.h"

namespace {

constexpr std::string_view kCodePages[] = {"UTF-8", "GB18030", "windows-1252"};

bool HasMark(std::string_view bytes) {
    return bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") ||
           bytes.starts_with("\xFE\xFF");
}

// A pane only ever holds CR LF breaks and no NUL.
bool IsPaneText(const std::u16string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\0') {
            return false;
        }
        if (c == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')) {
            return false;
        }
        if (c == u'\n' && (i == 0 || text[i - 1] != u'\r')) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view codePage = kCodePages[data[0] % std::size(kCodePages)];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    std::u16string text;
    try {
        text = platform::TextFromFileBytes(bytes, codePage);
    } catch (const platform::EEncodingError&) {
        // Only marked text may be rejected; a code page always decodes.
        if (!HasMark(bytes)) {
            std::abort();
        }
        return 0;
    }
    if (!IsPaneText(text)) {
        std::abort();
    }
    (void)platform::FileBytesFromText(text, codePage);
    return 0;
}
