#include "platform/PaneFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <memory>

#include "platform/ReplaceFile.h"
#include "platform/TextEncoding.h"

namespace platform {

namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const noexcept { return fd_; }

  private:
    int fd_;
};

constexpr std::size_t kReadChunk = 1 << 20;

// No code page takes more than four bytes for one UTF-16 unit, so a file past
// this size cannot fit, whatever it holds.
std::uint64_t ByteLimit(std::size_t maxUnits) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const auto units = static_cast<std::uint64_t>(maxUnits);
    return units > (kMax - 4) / 4 ? kMax : units * 4 + 4;
}

}  // namespace

std::u16string LoadPaneText(const Path& path, std::string_view codePage, std::size_t maxUnits) {
    // Non-blocking so that opening a FIFO does not wait for a writer.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        throw FileError(FileOp::kOpen, path, errno);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        throw FileError(FileOp::kOpen, path, errno);
    }
    if (S_ISDIR(info.st_mode)) {
        throw FileError(FileOp::kOpen, path, EISDIR);
    }
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        throw FileError(FileOp::kOpen, path, errno);
    }

    const std::uint64_t byteLimit = ByteLimit(maxUnits);
    std::uint64_t expected = 0;
    if (S_ISREG(info.st_mode)) {
        expected = static_cast<std::uint64_t>(info.st_size);
        if (expected > byteLimit) {
            throw TooLargeError();
        }
    }

    PaneTextDecoder decoder(codePage, maxUnits, expected);
    std::u16string text;
    const auto chunk = std::make_unique_for_overwrite<char[]>(kReadChunk);
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(file.get(), chunk.get(), kReadChunk);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError(FileOp::kRead, path, errno);
        }
        if (got == 0) {
            break;
        }
        // Endless or growing sources stop at the same limit as a file's size.
        total += static_cast<std::uint64_t>(got);
        if (total > byteLimit) {
            throw TooLargeError();
        }
        decoder.Decode(std::string_view(chunk.get(), static_cast<std::size_t>(got)), false, text);
    }
    decoder.Decode({}, true, text);
    return text;
}

void SavePaneText(const Path& path, std::u16string_view text, std::string_view codePage) {
    // The code page is checked before the file is touched.
    TextEncoder encoder(codePage);
    ReplaceFile file(path);
    EncodePaneText(text, encoder, [&file](std::string_view bytes) { file.Write(bytes); });
    file.Commit();
}

}  // namespace platform
