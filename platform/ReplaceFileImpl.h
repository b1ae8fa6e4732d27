#pragma once

#include <memory>
#include <stdexcept>
#include <string_view>

#include "platform/GatheredWrites.h"
#include "platform/ReplaceFile.h"

namespace platform {

// What every system's save shares: its writes gathered, no use after a
// failure or the commit, and how a failure is told.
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
};

}  // namespace platform
