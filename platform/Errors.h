#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "text/PaneCapacity.h"

// Failures of the byte/text and file layer. Each carries what went wrong as
// data (operation, path, the system's error number: errno, or GetLastError()
// on Windows) so callers can tell cases apart; its message
// is the text a user is shown, UTF-8, without a final period.

namespace platform {

using Path = std::filesystem::path;

enum class FileOp { kOpen, kCreate, kRead, kWrite };

// Open and Create: "Cannot open file "<path>". <system text>" /
// "Cannot create file "<path>". <system text>"; Read: "Stream read error";
// Write: "Stream write error". A write whose file could not be put back as
// it was names, in `backup`, where its old content is kept; the message then
// says so (see BackupNote()).
class FileError : public std::runtime_error {
  public:
    FileError(FileOp op, Path path, int errnum, Path backup = {});
    FileOp Op() const noexcept { return op_; }
    const Path& FilePath() const noexcept { return path_; }
    int Errnum() const noexcept { return errnum_; }
    // Empty unless the file was left part-written.
    const Path& Backup() const noexcept { return backup_; }

  private:
    FileOp op_;
    Path path_;
    int errnum_;
    Path backup_;
};

// What a user must be told of a part-written file: "the file could not be put
// back as it was; its old content is in "<backup>"".
std::string BackupNote(const Path& backup);

// Marked text whose bytes are not what the mark promises:
// "No mapping for the Unicode character exists in the target multi-byte code page".
class DecodeError : public std::runtime_error {
  public:
    DecodeError();
};

using text::TooLargeError;

// The system's text for error number `errnum` in UTF-8 (on POSIX decoded
// from the locale's character set; on Windows from FormatMessageW), without trailing blanks,
// control characters or periods.
std::string SystemErrorText(int errnum);

// A path as a user reads it, in UTF-8: on POSIX its bytes as they are when
// they are UTF-8, otherwise decoded from the locale's character set; on
// Windows its UTF-16 name.
std::string DisplayPath(const Path& path);

}  // namespace platform
