#include "platform/Errors.h"

#include <cstring>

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

}  // namespace

EEncodingError::EEncodingError()
    : std::runtime_error(
          "No mapping for the Unicode character exists in the target multi-byte code page") {}

EFOpenError::EFOpenError(const std::string& path, const std::string& errorText)
    : std::runtime_error("Cannot open file \"" + path + "\". " + errorText) {}

EFCreateError::EFCreateError(const std::string& path, const std::string& errorText)
    : std::runtime_error("Cannot create file \"" + path + "\". " + errorText) {}

EReadError::EReadError() : std::runtime_error("Stream read error") {}

EWriteError::EWriteError() : std::runtime_error("Stream write error") {}

EMemoCapacityError::EMemoCapacityError() : std::runtime_error("Text exceeds memo capacity") {}

std::string TrimErrorText(std::string text) {
    while (!text.empty()) {
        const unsigned char last = static_cast<unsigned char>(text.back());
        if (last > ' ' && last != 0x7F && last != '.') {
            break;
        }
        text.pop_back();
    }
    return text;
}

std::string SystemErrorText(int errnum) {
    char buffer[256] = {};
    const char* text = StrerrorResult(strerror_r(errnum, buffer, sizeof buffer), buffer);
    if (text == nullptr || *text == '\0') {
        return "Unknown error " + std::to_string(errnum);
    }
    return TrimErrorText(text);
}

}  // namespace platform
