#include <langinfo.h>

#include <cstring>
#include <stdexcept>

#include "platform/ErrorText.h"
#include "platform/Errors.h"
#include "platform/TextEncoding.h"

namespace platform {

namespace {

// strerror_r comes in a GNU flavour (returns the text) and a POSIX one (fills
// the buffer); overloads pick whichever the C library declares.
[[maybe_unused]] const char* StrerrorResult(const char* text, const char*) {
    return text;
}
[[maybe_unused]] const char* StrerrorResult(int rc, const char* buffer) {
    return rc == 0 ? buffer : nullptr;
}

// `bytes` in `codePage` as UTF-8; what cannot be decoded becomes U+FFFD.
std::string Utf8From(std::string_view bytes, std::string_view codePage) {
    std::u16string text;
    try {
        TextDecoder(codePage).Decode(bytes, true, text);
    } catch (const std::invalid_argument&) {
        // A character set no converter knows: ASCII is all that can be trusted.
        text.clear();
        for (const char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            text.push_back(byte < 0x80 ? static_cast<char16_t>(byte) : u'\uFFFD');
        }
    }
    std::string utf8;
    TextEncoder("UTF-8").Encode(text, true, utf8);
    return utf8;
}

}  // namespace

std::string SystemErrorText(int errnum) {
    char buffer[256] = {};
    const char* text = StrerrorResult(strerror_r(errnum, buffer, sizeof buffer), buffer);
    if (text == nullptr || *text == '\0') {
        return "Unknown error " + std::to_string(errnum);
    }
    // The C library translates into the character set of the locale in
    // force now (the window sets it from the environment), which need not be
    // the one SystemCodePage() saw at start-up.
    const char* codeset = nl_langinfo(CODESET);
    return TrimmedErrorText(
        Utf8From(text, codeset != nullptr && *codeset != '\0' ? codeset : "ASCII"));
}

std::string DisplayPath(const Path& path) {
    // Qt names files in UTF-8 whatever the locale, so a name that reads as
    // UTF-8 is taken as such; other names came from the locale's world.
    const std::string& bytes = path.native();
    try {
        std::u16string ignored;
        TextDecoder("UTF-8", OnInvalid::kThrow).Decode(bytes, true, ignored);
        return bytes;
    } catch (const DecodeError&) {
        return Utf8From(bytes, SystemCodePage());
    }
}

}  // namespace platform
