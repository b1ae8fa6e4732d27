/*
 * Reads and writes files, FIFOs and the standard streams through bare descriptors, so that a
 * cancelled run can break off a wait. A source or sink opens a path or takes a standard
 * descriptor, then examines it with fstat: a regular file gets an id, and whatever has none is
 * marked as able to wait. Read and Write check the token before each system call and, where
 * waiting is possible, poll first. System failures come out as FileError with the errno, a cancel
 * as CancelledError.
 */
#include "cli/FileStreams.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/posix/Fd.h"

namespace cli {
namespace {

// An inode number is unique only within its device, so both are kept; two hard links to one file
// give equal ids.
FileId IdOf(const struct stat& info) noexcept {
    return FileId{info.st_dev, info.st_ino};
}

// open(2) of what may be a FIFO, whose open waits for the other end: a
// signal ends the wait only when it cancelled the run. Returns errno, 0 when
// `out` holds the file.
int OpenWaiting(const platform::Path& path, int flags, const platform::CancelToken* cancel,
                platform::Fd& out) {
    for (;;) {
        if (cancel != nullptr) {
            cancel->ThrowIfCancelled();
        }
        // O_NOCTTY keeps a terminal opened by name from becoming the controlling one.
        const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0) {
            out = platform::Fd(fd);
            return 0;
        }
        if (errno != EINTR) {
            return errno;
        }
    }
}

// Waits until `fd` is ready for `events`, or throws CancelledError. Standard
// input and output are shared with other processes and stay blocking, so the
// wait must end only when they are ready.
void WaitUntilReady(int fd, short events, const platform::CancelToken& cancel) {
    // Other results pass through: the read or write that follows meets the same descriptor and
    // reports its own errno.
    if (platform::WaitReady(fd, events, &cancel) == ECANCELED) {
        throw platform::CancelledError();
    }
}

}  // namespace

// Calls use `fd` in both cases, so for an opened path it must be set after `owned` is filled.
struct OpenFile {
    platform::Fd owned;  // none for standard input and output
    int fd = -1;
};

platform::Path PathOf(std::string_view name) {
    return platform::Path(name);
}

std::string NameOf(const platform::Path& path) {
    return path.string();
}

// stat follows symbolic links, so a link gives its target's id.
std::optional<FileId> RegularFileId(const platform::Path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return IdOf(info);
}

FileSource::FileSource(const platform::Path& path, const platform::CancelToken* cancel)
    : file_(std::make_unique<OpenFile>()), path_(FullPath(path)), cancel_(cancel) {
    if (const int err = OpenWaiting(path, O_RDONLY, cancel, file_->owned); err != 0) {
        throw platform::FileError(platform::FileOp::kOpen, path_, err);
    }
    file_->fd = file_->owned.Get();
    const int fd = file_->fd;
    struct stat info {};
    if (::fstat(fd, &info) == 0) {
        // open(2) accepts a directory for reading; without this test the failure would come only
        // at the first read.
        if (S_ISDIR(info.st_mode)) {
            throw platform::FileError(platform::FileOp::kOpen, path_, EISDIR);
        }
        if (S_ISREG(info.st_mode)) {
            id_ = IdOf(info);
            remaining_ = static_cast<std::uint64_t>(info.st_size);
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        }
    }
    // A failed fstat also leaves no id, and the descriptor is then polled like a pipe.
    waits_ = !id_;
}

FileSource::FileSource(const platform::CancelToken* cancel)
    : file_(std::make_unique<OpenFile>()), cancel_(cancel) {
    file_->fd = STDIN_FILENO;
    const int fd = file_->fd;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        id_ = IdOf(info);
        // Whoever shares standard input may have read part of it: at offset 300 of 1000 bytes, 700
        // remain. A failed lseek counts as offset 0, and an offset past the end leaves 0.
        const off_t at = std::max<off_t>(::lseek(fd, 0, SEEK_CUR), 0);
        remaining_ = static_cast<std::uint64_t>(std::max<off_t>(info.st_size - at, 0));
    }
    waits_ = !id_;
}

// Defaulted here because unique_ptr can delete OpenFile only where the type is complete.
FileSource::~FileSource() = default;

std::size_t FileSource::Read(char* buffer, std::size_t size) {
    const int fd = file_->fd;
    for (;;) {
        if (cancel_ != nullptr) {
            cancel_->ThrowIfCancelled();
            if (waits_) {
                WaitUntilReady(fd, POLLIN, *cancel_);
            }
        }
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0) {
            // A file may grow after its size was taken; with 10 remaining and 16 read, this stops
            // at 0 instead of wrapping around.
            remaining_ -= std::min(remaining_, static_cast<std::uint64_t>(n));
            return static_cast<std::size_t>(n);
        }
        // EAGAIN: a descriptor made non-blocking by whoever shares it.
        if (errno != EINTR && !(errno == EAGAIN && cancel_ != nullptr && waits_)) {
            // EAGAIN ends here when the loop does not poll, since retrying would spin.
            throw platform::FileError(platform::FileOp::kRead, path_, errno);
        }
    }
}

OutputKind KindOfOutput(std::string_view name) {
    if (name == "-") {
        return OutputKind::kStandardOutput;
    }
    struct stat info {};
    // A name that cannot be examined, such as one that does not exist yet, counts as a file.
    if (::stat(std::string(name).c_str(), &info) != 0) {
        return OutputKind::kFile;
    }
    // Catches names like /dev/stdout, and a file the shell redirected output into. Standard output
    // is tried first, so it wins when both descriptors lead to one terminal.
    for (const auto& [fd, kind] : {std::pair(STDOUT_FILENO, OutputKind::kStandardOutput),
                                   std::pair(STDERR_FILENO, OutputKind::kStandardError)}) {
        struct stat standard {};
        if (::fstat(fd, &standard) == 0 && IdOf(standard) == IdOf(info)) {
            return kind;
        }
    }
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) || S_ISCHR(info.st_mode)) {
        return OutputKind::kStream;
    }
    return OutputKind::kFile;
}

StreamSink::StreamSink(const platform::CancelToken* cancel, int fd)
    : file_(std::make_unique<OpenFile>()), cancel_(cancel) {
    file_->fd = fd;
    Examine();
}

StreamSink::~StreamSink() = default;

StreamSink::StreamSink(const platform::Path& path, const platform::CancelToken* cancel)
    : file_(std::make_unique<OpenFile>()), cancel_(cancel) {
    // Without O_CREAT or O_TRUNC the path must already exist, and opening cuts nothing from it.
    if (const int err = OpenWaiting(path, O_WRONLY, cancel, file_->owned); err != 0) {
        throw platform::FileError(platform::FileOp::kCreate, FullPath(path), err);
    }
    file_->fd = file_->owned.Get();
    Examine();
}

void StreamSink::Examine() {
    const int fd = file_->fd;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        id_ = IdOf(info);
    }
    // Only a reader at the other end can make a write wait.
    waits_ = !id_;
}

void StreamSink::Write(std::string_view bytes) {
    const int fd = file_->fd;
    while (!bytes.empty()) {
        if (cancel_ != nullptr) {
            cancel_->ThrowIfCancelled();
            if (waits_) {
                WaitUntilReady(fd, POLLOUT, *cancel_);
            }
        }
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR || (errno == EAGAIN && cancel_ != nullptr && waits_)) {
                continue;
            }
            throw platform::FileError(platform::FileOp::kWrite, {}, errno);
        }
        // write may take only part: if 4 of 10 bytes go, the next round offers the other 6.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace cli
