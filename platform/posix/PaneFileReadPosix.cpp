/*
 * Reads a file, FIFO or device as a stream of bytes, with a wait that can be cancelled. The
 * constructor opens and checks it once and keeps descriptor, path and token in State; Read() then
 * works on these until it returns 0. Failures come out as FileError, a cancel as CancelledError.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/PaneFile.h"
#include "platform/PaneFileRead.h"
#include "platform/posix/Fd.h"

namespace platform {

struct PaneFileReader::State {
    Fd file;
    Path path;
    const CancelToken* cancel = nullptr;
    std::uint64_t size = 0;
};

PaneFileReader::PaneFileReader(const Path& path, const CancelToken* cancel)
    : state_(std::make_unique<State>()) {
    state_->path = path;
    state_->cancel = cancel;
    // Non-blocking so that opening a FIFO does not wait for a writer.
    Fd& file = state_->file;
    if (const int err = OpenFd(path, O_RDONLY | O_NONBLOCK, 0, file); err != 0) {
        throw FileError(FileOp::kOpen, path, err);
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) {
        throw FileError(FileOp::kOpen, path, errno);
    }
    if (S_ISDIR(info.st_mode)) {
        throw FileError(FileOp::kOpen, path, EISDIR);
    }
    // A cancellable read stays non-blocking and waits in poll(), so a pipe
    // whose writer stays silent cannot hold it.
    const int flags = ::fcntl(file.Get(), F_GETFL);
    if (flags < 0 ||
        (cancel == nullptr && ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)) {
        throw FileError(FileOp::kOpen, path, errno);
    }
    // Size() stays 0 for a pipe or a device, so 0 does not prove the input empty.
    if (S_ISREG(info.st_mode)) {
        state_->size = static_cast<std::uint64_t>(info.st_size);
    }
}

PaneFileReader::~PaneFileReader() = default;

std::uint64_t PaneFileReader::Size() const noexcept {
    return state_->size;
}

// May return fewer bytes than asked for. The token is looked at only when nothing is there to read
// yet.
std::size_t PaneFileReader::Read(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(state_->file.Get(), buffer, size);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // WaitReady() returns only 0 or ECANCELED; after a failed poll() it is 0, and the next
            // read() reports the error.
            if (WaitReady(state_->file.Get(), POLLIN, state_->cancel) != 0) {
                throw CancelledError();
            }
            continue;
        }
        throw FileError(FileOp::kRead, state_->path, errno);
    }
}

// A path that cannot be examined gives 0, as does anything but a regular file.
std::uint64_t PaneFileSizeHint(const Path& path) noexcept {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return 0;
    }
    return PaneSizeHint(static_cast<std::uint64_t>(info.st_size));
}

}  // namespace platform
