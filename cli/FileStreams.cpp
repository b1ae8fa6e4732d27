#include "cli/FileStreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace cli {
namespace {

platform::Path FullPath(const platform::Path& path) {
    std::error_code error;
    platform::Path full = std::filesystem::absolute(path, error);
    return error ? path : full;
}

}  // namespace

FileSource::FileSource(const platform::Path& path) : owned_(true), path_(FullPath(path)) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        throw platform::FileError(platform::FileOp::kOpen, path_, errno);
    }
    struct stat info {};
    if (::fstat(fd_, &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            ::close(fd_);
            throw platform::FileError(platform::FileOp::kOpen, path_, EISDIR);
        }
        if (S_ISREG(info.st_mode)) {
            id_ = FileId{info.st_dev, info.st_ino};
            ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
        }
    }
}

FileSource::FileSource() : fd_(STDIN_FILENO), owned_(false) {
    struct stat info {};
    if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
        id_ = FileId{info.st_dev, info.st_ino};
    }
}

FileSource::~FileSource() {
    if (owned_) {
        ::close(fd_);
    }
}

std::size_t FileSource::Read(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) {
            return static_cast<std::size_t>(n);
        }
        if (errno != EINTR) {
            throw platform::FileError(platform::FileOp::kRead, path_, errno);
        }
    }
}

void StdoutSink::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw platform::FileError(platform::FileOp::kWrite, {}, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

FileSink::FileSink(platform::Path path, bool keepExisting, std::optional<FileId> input)
    : path_(std::move(path)), keepExisting_(keepExisting), input_(input) {}

void FileSink::Open() {
    struct stat info {};
    if (::stat(path_.c_str(), &info) == 0) {
        if (input_ && *input_ == FileId{info.st_dev, info.st_ino}) {
            throw OutputRefused("\"" + platform::DisplayPath(path_) +
                                "\" is the input itself; not replaced");
        }
    }
    std::error_code error;
    if (keepExisting_ && std::filesystem::exists(std::filesystem::symlink_status(path_, error))) {
        throw OutputRefused("\"" + platform::DisplayPath(path_) +
                            "\" exists; not replaced without --force");
    }
    file_ = std::make_unique<platform::ReplaceFile>(FullPath(path_));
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
    file_->Commit();
}

}  // namespace cli
