#pragma once

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string_view>

#include "cli/StreamConvert.h"
#include "platform/Errors.h"
#include "platform/ReplaceFile.h"

namespace cli {

// An identity of an open file, to tell when two names mean the same file.
struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId&) const = default;
};

// A file's bytes, or standard input's.
class FileSource : public ByteSource {
  public:
    // Throws FileError(kOpen), also for a folder.
    explicit FileSource(const platform::Path& path);
    // Standard input, left open afterwards.
    FileSource();
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    // Throws FileError(kRead).
    std::size_t Read(char* buffer, std::size_t size) override;
    // Set for a regular file.
    const std::optional<FileId>& Id() const noexcept { return id_; }

  private:
    int fd_;
    bool owned_;
    platform::Path path_;
    std::optional<FileId> id_;
};

// Standard output. Throws FileError(kWrite).
class StdoutSink : public ByteSink {
  public:
    void Write(std::string_view bytes) override;
};

// A file replaced whole on Commit(), or left as it was. The file is only
// created once the first bytes arrive or Commit() is called, so a conversion
// that ends in the notice or a failure never touches it.
class FileSink : public ByteSink {
  public:
    // `keepExisting`: refuse to replace a file that exists. `input`: the
    // source's identity, which the result must not overwrite.
    FileSink(platform::Path path, bool keepExisting, std::optional<FileId> input);

    void Write(std::string_view bytes) override;
    void Commit();

  private:
    void Open();

    platform::Path path_;
    bool keepExisting_;
    std::optional<FileId> input_;
    std::unique_ptr<platform::ReplaceFile> file_;
};

// Raised for an output that is not written for the user's protection.
class OutputRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace cli
