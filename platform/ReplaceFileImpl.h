#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/GatheredWrites.h"
#include "platform/ReplaceFile.h"

namespace platform {

// Whether a system's error number means a full disk or quota: nothing can be
// saved there without touching the file first (each system's own).
bool OutOfRoom(int errnum) noexcept;

// "list.txt.plc-backup", then "list.txt.plc-backup-1" and on, in `folder`;
// the file's own name is shortened to fit the longest name a folder takes.
Path BackupName(const Path& folder, const Path& file, int attempt);
// How many backups of one file are looked for and may be made.
inline constexpr int kBackupNames = 100;

// What every system's save shares: its writes gathered, no use after a
// failure or the commit, how a failure is told, and the steps of a save
// written into the file itself, over each system's primitives.
class ReplaceFile::Impl {
  public:
    // Each system's save (posix/ or win32/).
    static std::unique_ptr<Impl> Open(const Path& path, const CancelToken* cancel);
    virtual ~Impl() = default;

    void Write(std::string_view bytes) {
        CheckOpen();
        pending_.Write(bytes, [this](std::string_view piece) { Sink(piece); });
    }

    void Commit() {
        CheckOpen();
        Flush();
        CommitWritten();
        done_ = true;
    }

  protected:
    // `cancelled` is the system's error number for a write that was cancelled.
    Impl(const Path& path, int cancelled) : path_(path), cancelled_(cancelled) {}

    void Flush() {
        pending_.Flush([this](std::string_view piece) { Sink(piece); });
    }

    // Abandons the save, then throws CancelledError for a cancel that left the
    // file whole, else FileError(kWrite), naming the backup when the file
    // could not be put back.
    [[noreturn]] void Fail(int errnum) {
        const bool whole = Abandon();
        failure_ = errnum;
        if (errnum == cancelled_ && whole) {
            throw CancelledError();
        }
        throw FileError(FileOp::kWrite, path_, errnum, whole ? Path() : Backup());
    }

    // Called just before the first change a cancel could not undo; from
    // there on a cancel is refused and the save runs to its end.
    void PassPointOfNoReturn(const CancelToken* cancel) {
        if (cancel != nullptr && !cancel->PassPointOfNoReturn()) {
            Fail(cancelled_);
        }
    }

    // What a save in place puts into the file.
    enum class Content {
        kNew,     // the scratch file's, `size` bytes
        kBackup,  // the old content, from the backup
    };

    // The save written into the file itself, as a careful editor does: under
    // a lock, the old content first kept in a synced backup, then room for the
    // new size, then the new bytes over the old ones. A failure after the
    // first changed byte puts the backup back; a file that then holds the new
    // content whole counts as saved.
    void CommitInPlace(std::uint64_t size, const CancelToken* cancel) {
        if (int err = LockTarget(cancel); err != 0 || (err = MakeBackup(cancel)) != 0) {
            Fail(err);
        }
        // Shared blocks need no room; copied ones are reserved first.
        cloning_ = backupCloned_ && ScratchSharesBlocks();
        if (!cloning_) {
            if (const int err = Reserve(size); err != 0) {
                Fail(err);
            }
        }
        if (const int err = NameBackup(); err != 0) {
            Fail(err);
        }
        PassPointOfNoReturn(cancel);
        touched_ = true;
        int err = Put(Content::kNew, size, cloning_);
        if (err == 0) {
            err = SyncTarget();
        }
        if (err != 0) {
            if (Restore()) {
                touched_ = false;
                Fail(err);
            }
            if (!TargetHolds(Content::kNew) || SyncTarget() != 0) {
                Fail(err);
            }
        }
        touched_ = false;
        DropBackup();
    }

    // Puts the backup back, and checks it: a full copy-on-write file system
    // may refuse even a truncation, though nothing of the file had changed.
    bool Restore() noexcept {
        if (TargetHolds(Content::kBackup)) {
            return true;
        }
        bool cloning = backupCloned_;
        return Put(Content::kBackup, oldSize_, cloning) == 0 && SyncTarget() == 0 &&
               TargetHolds(Content::kBackup);
    }

    // Whether the file's own bytes may have changed, so that an abandoned save
    // must put the backup back.
    bool Touched() const noexcept { return touched_; }

    // Each system's primitives for a save in place: the file, the scratch
    // file that holds the new content, and the backup. Each returns the
    // system's error number, 0 when it worked.
    virtual int LockTarget(const CancelToken* cancel) = 0;
    virtual int TargetSize(std::uint64_t& size) = 0;
    // A new, empty backup in `folder`, where the system allows without a
    // name until NameBackup() gives it the first free BackupName(), never
    // over another; so a save that ends before the file changes leaves none.
    virtual int CreateBackup(const Path& folder) = 0;
    virtual int NameBackup() = 0;
    // The folders a backup may go to, the file's own first.
    virtual std::vector<Path> BackupFolders() const = 0;
    // Makes the backup share the file's blocks; false where it cannot.
    virtual bool CloneToBackup() noexcept = 0;
    virtual int CopyToBackup(std::uint64_t size, const CancelToken* cancel) = 0;
    virtual int SyncBackup() = 0;
    // Removes the backup; Backup() is then empty.
    virtual void DropBackup() noexcept = 0;
    // Whether the scratch file's blocks can be shared with the file.
    virtual bool ScratchSharesBlocks() = 0;
    virtual int Reserve(std::uint64_t size) = 0;
    // Makes the file hold exactly `content` (`size` bytes) over its own bytes,
    // without emptying it first, sharing blocks while `cloning` and clearing
    // it where a clone is refused. Never throws.
    virtual int Put(Content content, std::uint64_t size, bool& cloning) noexcept = 0;
    virtual int SyncTarget() noexcept = 0;
    virtual bool TargetHolds(Content content) noexcept = 0;

    // Takes the next gathered piece of the new content.
    virtual void Sink(std::string_view bytes) = 0;
    // Makes the new content the file's, durably; fails through Fail().
    virtual void CommitWritten() = 0;
    // Leaves the file as it was and sets done_; false when an in-place write
    // could not be undone, and the backup is then kept. Never throws.
    virtual bool Abandon() noexcept = 0;
    // Where the old content is, while a backup exists.
    virtual Path Backup() const = 0;

    const Path path_;  // as the caller named it, for messages
    bool done_ = false;

  private:
    // The old content, whole and synced, in a file of its own: beside the
    // file, sharing its blocks where the file system can, so that it costs no
    // room; in the shared folder when the file's folder takes no new file or
    // has no room for a copy.
    int MakeBackup(const CancelToken* cancel) {
        if (const int err = TargetSize(oldSize_); err != 0) {
            return err;
        }
        int err = 0;
        for (const Path& folder : BackupFolders()) {
            if ((err = CreateBackup(folder)) != 0) {
                continue;
            }
            backupCloned_ = oldSize_ > 0 && CloneToBackup();
            if (!backupCloned_) {
                err = CopyToBackup(oldSize_, cancel);
            }
            if (err == 0 && (err = SyncBackup()) == 0) {
                return 0;
            }
            DropBackup();
            if (!OutOfRoom(err)) {
                break;
            }
        }
        return err;
    }

    void CheckOpen() const {
        if (failure_ != 0) {
            throw FileError(FileOp::kWrite, path_, failure_);
        }
        if (done_) {
            throw std::logic_error("ReplaceFile used after Commit");
        }
    }

    int cancelled_;
    GatheredWrites pending_;
    int failure_ = 0;

    std::uint64_t oldSize_ = 0;
    bool backupCloned_ = false;  // shares the file's blocks
    bool cloning_ = false;       // the new content goes in by sharing blocks
    bool touched_ = false;       // the file's own bytes may have changed
};

}  // namespace platform
