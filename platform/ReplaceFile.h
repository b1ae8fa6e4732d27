#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/Cancel.h"
#include "platform/Errors.h"

// <windows.h> makes ReplaceFile a macro for ReplaceFileA or ReplaceFileW;
// code that includes it first still means this class by the name.
#ifdef ReplaceFile
#undef ReplaceFile
#endif

namespace platform {

// Writes a file so that a failure never leaves it cut off: either the whole
// new content is there and Commit() returned, or the file is as it was before,
// or (only when even putting it back failed, and the error then says so) its
// old content is in a named backup.
//
// The new content goes first to a temporary file, unnamed where the file
// system allows, so that nothing stays behind whatever ends the process.
// Where it can take the old file's place whole (an ordinary file with one
// link, whose owner, group, mode bits and extended attributes a new file can
// carry, on the same mount as its folder, and a folder that takes a new
// file), it is renamed over it. Everywhere else (hard links, files of other
// users, folders that take no new file, mount points) Commit() writes it into
// the file itself, as a careful editor does: under an advisory lock, after
// the old content is copied to a synced backup ("NAME.plc-backup" beside the
// file, or in /var/tmp when its folder takes no new file) and room for the
// new size is reserved; the backup is put back after any failure and removed
// after success. A file that cannot be read back is not written in place.
// A symbolic link is followed to the file it names; a dangling one creates
// that file. FIFOs and devices are written as they are, never replaced.
class ReplaceFile {
  public:
    // Throws FileError(kCreate) when the file cannot be created or written.
    // With `cancel`, Write() and Commit() throw CancelledError once it is
    // cancelled, the file left as it was.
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

    // Each system's save (ReplaceFileImpl.h).
    class Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// ReplaceFile for one buffer.
void SaveFileBytes(const Path& path, std::string_view bytes);

// The backups earlier saves of `path` left when they were killed or could not
// put the file back: "NAME.plc-backup" or "NAME.plc-backup-N" beside it, and
// those the shared folder holds for it. Empty when there are none or they
// cannot be looked for.
std::vector<Path> LeftBackups(const Path& path);

// Makes a left backup's content the file's again, by a save of its own, and
// then removes the backup. Throws FileError.
void RestoreBackup(const Path& backup, const Path& path);

}  // namespace platform
