#include "platform/Errors.h"

#include <langinfo.h>

#include <cstring>
#include <stdexcept>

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

std::string TrimmedErrorText(std::string text) {
    while (!text.empty()) {
        const auto last = static_cast<unsigned char>(text.back());
        if (last > ' ' && last != 0x7F && last != '.') {
            break;
        }
        text.pop_back();
    }
    return text;
}

std::string FileErrorMessage(FileOp op, const Path& path, int errnum, const Path& backup) {
    if (!backup.empty()) {
        return FileErrorMessage(op, path, errnum, {}) + "; " + BackupNote(backup);
    }
    switch (op) {
        case FileOp::kOpen:
            return "Cannot open file \"" + DisplayPath(path) + "\". " + SystemErrorText(errnum);
        case FileOp::kCreate:
            return "Cannot create file \"" + DisplayPath(path) + "\". " + SystemErrorText(errnum);
        case FileOp::kRead:
            return "Stream read error";
        case FileOp::kWrite:
            return "Stream write error";
    }
    return "File error";
}

}  // namespace

FileError::FileError(FileOp op, Path path, int errnum, Path backup)
    : std::runtime_error(FileErrorMessage(op, path, errnum, backup)),
      op_(op),
      path_(std::move(path)),
      errnum_(errnum),
      backup_(std::move(backup)) {}

std::string BackupNote(const Path& backup) {
    return "the file could not be put back as it was; its old content is in \"" +
           DisplayPath(backup) + "\"";
}

DecodeError::DecodeError()
    : std::runtime_error(
          "No mapping for the Unicode character exists in the target multi-byte code page") {}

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
