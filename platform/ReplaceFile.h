#pragma once

#include <memory>
#include <string_view>

#include "platform/Cancel.h"
#include "platform/Errors.h"

namespace platform {

// Writes a file so that a failure never leaves it cut off: either the whole
// new content is there and Commit() returned, or the file is as it was before.
//
// Where the new file can take the old one's place whole (an ordinary file with
// one link, whose owner, group, mode bits and extended attributes a new file
// can carry, on the same mount as its folder, and a folder that takes a new
// file), the content goes to a new file beside it that is renamed over it.
// Everywhere else (links to devices, FIFOs, hard links, files of other users,
// folders that take no new file, mount points) the file is written in place,
// as an editor does; for a regular file its old content is kept at hand and
// written back if the write fails. A symbolic link is followed to the file it
// names; a dangling one creates that file. Special files are never replaced.
// A new file goes through a temporary file too where its folder allows.
class ReplaceFile {
  public:
    // Throws FileError(kCreate) when the file cannot be created or written.
    // With `cancel`, a write that waits on a FIFO's or a device's reader
    // throws CancelledError once it is cancelled.
    explicit ReplaceFile(const Path& path, const CancelToken* cancel = nullptr);
    // Abandons an uncommitted write: the old file is left (or put back) whole
    // and no temporary file stays behind. Never throws.
    ~ReplaceFile();
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    // May be called any number of times; pieces are gathered to about 1 MiB
    // before they go to the file. Throws FileError(kWrite); the old file is
    // then whole.
    void Write(std::string_view bytes);
    // Makes the new content the file's, durably. Throws FileError(kWrite);
    // the old file is then whole.
    void Commit();

  private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// ReplaceFile for one buffer.
void SaveFileBytes(const Path& path, std::string_view bytes);

}  // namespace platform
