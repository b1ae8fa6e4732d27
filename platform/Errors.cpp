/*
 * Builds the messages of file and decoding errors and trims system error texts for use inside
 * them. `FileError` composes its text once, at construction, and keeps the operation, path, error
 * number and backup beside it.
 */
#include "platform/Errors.h"

#include <stdexcept>

#include "platform/ErrorText.h"

namespace platform {

namespace {

std::string FileErrorMessage(FileOp op, const Path& path, int errnum, const Path& backup) {
    if (!backup.empty()) {
        // Calls itself with an empty backup, so it recurses just once and then appends the note to
        // the plain message.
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

// The base is initialised first, so the message is built before `path` and `backup` are moved
// from.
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

std::string TrimmedErrorText(std::string text) {
    while (!text.empty()) {
        // As signed chars, UTF-8 bytes from 0x80 up would be negative and be trimmed as blanks.
        // "Denied.\r\n" becomes "Denied".
        const auto last = static_cast<unsigned char>(text.back());
        if (last > ' ' && last != 0x7F && last != '.') {
            break;
        }
        text.pop_back();
    }
    return text;
}

}  // namespace platform
