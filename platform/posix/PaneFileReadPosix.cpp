#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/Fd.h"
#include "platform/PaneFile.h"
#include "platform/PaneFileRead.h"

namespace platform {

void ReadPaneFile(const Path& path, std::size_t maxUnits, const CancelToken* cancel,
                  const std::function<void(std::uint64_t)>& onSize,
                  const std::function<void(std::string_view, bool)>& onBytes) {
    // Non-blocking so that opening a FIFO does not wait for a writer.
    Fd file;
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

    const std::uint64_t byteLimit = PaneByteLimit(maxUnits);
    std::uint64_t expected = 0;
    if (S_ISREG(info.st_mode)) {
        expected = static_cast<std::uint64_t>(info.st_size);
        if (expected > byteLimit) {
            throw TooLargeError();
        }
    }
    onSize(expected);

    const auto chunk = std::make_unique_for_overwrite<char[]>(kPaneReadChunk);
    std::uint64_t total = 0;
    for (;;) {
        if (cancel != nullptr) {
            cancel->ThrowIfCancelled();
        }
        const ssize_t got = ::read(file.Get(), chunk.get(), kPaneReadChunk);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (WaitReady(file.Get(), POLLIN, cancel) != 0) {
                    throw CancelledError();
                }
                continue;
            }
            throw FileError(FileOp::kRead, path, errno);
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::uint64_t>(got);
        if (total > byteLimit) {
            throw TooLargeError();
        }
        onBytes(std::string_view(chunk.get(), static_cast<std::size_t>(got)), false);
    }
    onBytes(std::string_view(), true);
}

std::uint64_t PaneFileSizeHint(const Path& path) noexcept {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return 0;
    }
    return PaneSizeHint(static_cast<std::uint64_t>(info.st_size));
}

}  // namespace platform
