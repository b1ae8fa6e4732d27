#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/StreamConvert.h"
#include "platform/Cancel.h"
#include "platform/Errors.h"
#include "platform/ReplaceFile.h"

namespace cli {

// An identity of an open file, to tell when two names mean the same file.
struct FileId {
    std::uint64_t device;  // the volume's serial number on Windows
    std::uint64_t inode;   // the file index on Windows
    bool operator==(const FileId&) const = default;
};

// A name as the user gave it as a path: on Windows the program's arguments
// are taken in UTF-8, on POSIX as they are.
platform::Path PathOf(std::string_view name);
// A path as a name like the user's, for messages.
std::string NameOf(const platform::Path& path);
// `path` made absolute, as messages show it; as it is when that fails.
platform::Path FullPath(const platform::Path& path);

// The open file, as each system holds it.
struct OpenFile;

// The regular file a name leads to, symbolic links followed.
std::optional<FileId> RegularFileId(const platform::Path& path);

// A file's bytes, or standard input's. With `cancel`, a read throws
// platform::CancelledError once it is cancelled, also while it waits.
class FileSource : public ByteSource {
  public:
    // Throws FileError(kOpen), also for a folder.
    explicit FileSource(const platform::Path& path, const platform::CancelToken* cancel = nullptr);
    // Standard input, left open afterwards.
    explicit FileSource(const platform::CancelToken* cancel = nullptr);
    ~FileSource() override;

    // Throws FileError(kRead).
    std::size_t Read(char* buffer, std::size_t size) override;
    // Known for a regular file.
    std::uint64_t Remaining() const override { return remaining_; }
    // Set for a regular file.
    const std::optional<FileId>& Id() const noexcept { return id_; }

  private:
    std::unique_ptr<OpenFile> file_;
    platform::Path path_;
    std::optional<FileId> id_;
    std::uint64_t remaining_ = 0;
    bool waits_ = false;
    const platform::CancelToken* cancel_;
};

// How an output name is written: as a stream (standard output or error, or a
// name for them, a pipe, a socket, a terminal, any character device), which
// is never replaced or renamed over, or as a file replaced whole.
enum class OutputKind { kStandardOutput, kStandardError, kStream, kFile };

// "-" is standard output, and so is any name for the file it is; the same
// goes for standard error, which is written where it stands.
OutputKind KindOfOutput(std::string_view name);

// Bytes written as they come to standard output or to a stream opened by
// name. With `cancel`, a write throws platform::CancelledError once it is
// cancelled, also while it waits for a reader.
class StreamSink : public ByteSink {
  public:
    // Standard output, or another descriptor the program was given.
    explicit StreamSink(const platform::CancelToken* cancel = nullptr, int fd = 1);
    // Opens it at once, so that a FIFO's reader sees its end even when
    // nothing is written. Throws FileError(kCreate).
    StreamSink(const platform::Path& path, const platform::CancelToken* cancel);
    ~StreamSink() override;

    // Throws FileError(kWrite).
    void Write(std::string_view bytes) override;
    // Set for a regular file (standard output sent to one).
    const std::optional<FileId>& Id() const noexcept { return id_; }

  private:
    void Examine();

    std::unique_ptr<OpenFile> file_;
    bool waits_ = false;
    std::optional<FileId> id_;
    const platform::CancelToken* cancel_;
};

// What a file output may not replace, decided when it is first written to.
struct OutputGuard {
    bool keepExisting = false;        // any file already there
    std::optional<FileId> input;      // the list being converted
    std::vector<FileId> otherInputs;  // lists the same run has yet to read or has read
    std::vector<FileId> justCreated;  // results the same run has made
    std::string inputName;            // as the user gave it, for messages
};

// A file replaced whole on Commit(), or left as it was. The file is only
// created once the first bytes arrive or Commit() is called, so a conversion
// that ends in the notice or a failure never touches it.
class FileSink : public ByteSink {
  public:
    // `name` as the user gave it, for messages; throws OutputRefused when
    // `guard` forbids the file.
    FileSink(platform::Path path, std::string name, const OutputGuard& guard,
             const platform::CancelToken* cancel);

    void Write(std::string_view bytes) override;
    void Commit();

  private:
    void Open();

    platform::Path path_;
    std::string name_;
    const OutputGuard& guard_;
    const platform::CancelToken* cancel_;
    std::unique_ptr<platform::ReplaceFile> file_;
};

// Raised for an output that is not written for the user's protection. Its
// message is `format` with the files' names as the user gave them, in
// English as what(); Format() is to be translated.
class OutputRefused : public std::runtime_error {
  public:
    OutputRefused(const char* format, std::vector<std::string> names);
    const char* Format() const noexcept { return format_; }
    const std::vector<std::string>& Names() const noexcept { return names_; }

  private:
    const char* format_;
    std::vector<std::string> names_;
};

}  // namespace cli
