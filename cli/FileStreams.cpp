#include "cli/FileStreams.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

namespace cli {
namespace {

platform::Path FullPath(const platform::Path& path) {
    std::error_code error;
    platform::Path full = std::filesystem::absolute(path, error);
    return error ? path : full;
}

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
    if (platform::WaitReady(fd, events, &cancel) == ECANCELED) {
        throw platform::CancelledError();
    }
}

bool Contains(const std::vector<FileId>& ids, const FileId& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

std::optional<FileId> RegularFileId(const platform::Path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return IdOf(info);
}

FileSource::FileSource(const platform::Path& path, const platform::CancelToken* cancel)
    : path_(FullPath(path)), cancel_(cancel) {
    if (const int err = OpenWaiting(path, O_RDONLY, cancel, owned_); err != 0) {
        throw platform::FileError(platform::FileOp::kOpen, path_, err);
    }
    fd_ = owned_.Get();
    struct stat info {};
    if (::fstat(fd_, &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            throw platform::FileError(platform::FileOp::kOpen, path_, EISDIR);
        }
        if (S_ISREG(info.st_mode)) {
            id_ = IdOf(info);
            remaining_ = static_cast<std::uint64_t>(info.st_size);
            ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
        }
    }
    waits_ = !id_;
}

FileSource::FileSource(const platform::CancelToken* cancel) : fd_(STDIN_FILENO), cancel_(cancel) {
    struct stat info {};
    if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
        id_ = IdOf(info);
        const off_t at = std::max<off_t>(::lseek(fd_, 0, SEEK_CUR), 0);
        remaining_ = static_cast<std::uint64_t>(std::max<off_t>(info.st_size - at, 0));
    }
    waits_ = !id_;
}

std::size_t FileSource::Read(char* buffer, std::size_t size) {
    for (;;) {
        if (cancel_ != nullptr) {
            cancel_->ThrowIfCancelled();
            if (waits_) {
                WaitUntilReady(fd_, POLLIN, *cancel_);
            }
        }
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) {
            remaining_ -= std::min(remaining_, static_cast<std::uint64_t>(n));
            return static_cast<std::size_t>(n);
        }
        // EAGAIN: a descriptor made non-blocking by whoever shares it.
        if (errno != EINTR && !(errno == EAGAIN && cancel_ != nullptr && waits_)) {
            throw platform::FileError(platform::FileOp::kRead, path_, errno);
        }
    }
}

OutputKind KindOfOutput(std::string_view name) {
    if (name == "-") {
        return OutputKind::kStandardOutput;
    }
    struct stat info {};
    if (::stat(std::string(name).c_str(), &info) != 0) {
        return OutputKind::kFile;
    }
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

StreamSink::StreamSink(const platform::CancelToken* cancel, int fd) : fd_(fd), cancel_(cancel) {
    Examine();
}

StreamSink::StreamSink(const platform::Path& path, const platform::CancelToken* cancel)
    : cancel_(cancel) {
    if (const int err = OpenWaiting(path, O_WRONLY, cancel, owned_); err != 0) {
        throw platform::FileError(platform::FileOp::kCreate, FullPath(path), err);
    }
    fd_ = owned_.Get();
    Examine();
}

void StreamSink::Examine() {
    struct stat info {};
    if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
        id_ = IdOf(info);
    }
    // Only a reader at the other end can make a write wait.
    waits_ = !id_;
}

void StreamSink::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        if (cancel_ != nullptr) {
            cancel_->ThrowIfCancelled();
            if (waits_) {
                WaitUntilReady(fd_, POLLOUT, *cancel_);
            }
        }
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR || (errno == EAGAIN && cancel_ != nullptr && waits_)) {
                continue;
            }
            throw platform::FileError(platform::FileOp::kWrite, {}, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

FileSink::FileSink(platform::Path path, std::string name, const OutputGuard& guard,
                   const platform::CancelToken* cancel)
    : path_(std::move(path)), name_(std::move(name)), guard_(guard), cancel_(cancel) {}

void FileSink::Open() {
    if (const std::optional<FileId> id = RegularFileId(path_)) {
        if (id == guard_.input) {
            throw OutputRefused(name_ + ": is the input itself; not replaced");
        }
        if (Contains(guard_.justCreated, *id)) {
            throw OutputRefused("will not overwrite just-created '" + name_ + "' with '" +
                                guard_.inputName + "'");
        }
        if (Contains(guard_.otherInputs, *id)) {
            throw OutputRefused(name_ + ": is another input of this run; not replaced");
        }
    }
    std::error_code error;
    if (guard_.keepExisting &&
        std::filesystem::exists(std::filesystem::symlink_status(path_, error))) {
        throw OutputRefused(name_ + ": exists; not replaced without --force");
    }
    file_ = std::make_unique<platform::ReplaceFile>(FullPath(path_), cancel_);
}

void FileSink::Write(std::string_view bytes) {
    if (!file_) {
        Open();
    }
    file_->Write(bytes);
}

void FileSink::Commit() {
    if (!file_) {
        Open();
    }
    // A signal that came after the last write still keeps the old file.
    if (cancel_ != nullptr) {
        cancel_->ThrowIfCancelled();
    }
    file_->Commit();
}

}  // namespace cli
