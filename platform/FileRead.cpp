/*
 * Reads a whole file into one string and refuses content above a byte cap. The descriptor is
 * checked with fstat, put back into blocking mode, then read in a loop until end-of-file or one
 * byte past the cap. Its owner closes it on every way out, throws included.
 */
#include "platform/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>

#include "platform/Errors.h"

namespace platform {

namespace {

// Copying is deleted because two owners would close the same number twice, and by then it may
// belong to another open file.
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
    int get() const { return fd_; }

  private:
    int fd_;
};

constexpr std::size_t kChunk = 64 * 1024;

}  // namespace

std::string ReadFileBytes(const std::string& path, std::size_t maxBytes) {
    // Non-blocking so that opening a FIFO does not wait for a writer.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        throw EFOpenError(path, SystemErrorText(errno));
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        throw EFOpenError(path, SystemErrorText(errno));
    }
    if (S_ISDIR(info.st_mode)) {
        throw EFOpenError(path, SystemErrorText(EISDIR));
    }
    const int flags = ::fcntl(file.get(), F_GETFL);
    // From here on a read has to wait for data: with O_NONBLOCK still set, a FIFO whose writer is
    // open but silent would fail with EAGAIN and end as EReadError.
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        throw EFOpenError(path, SystemErrorText(errno));
    }

    // One byte past the limit is enough to know the file is too large.
    const std::size_t limit =
        maxBytes == std::numeric_limits<std::size_t>::max() ? maxBytes : maxBytes + 1;
    std::size_t capacity = std::min(kChunk, limit);
    if (S_ISREG(info.st_mode)) {
        const auto size = static_cast<std::uintmax_t>(info.st_size);
        if (size > maxBytes) {
            throw EMemoCapacityError();
        }
        // The extra byte lets the last read see end-of-file without growing.
        capacity = std::min<std::size_t>(static_cast<std::size_t>(size) + 1, limit);
    }

    std::string bytes(capacity, '\0');
    std::size_t total = 0;
    for (;;) {
        if (total == bytes.size()) {
            if (total >= limit) {
                break;
            }
            // Reached when the size was unknown or the file grew after fstat. The fixed step helps
            // small starts: a full 1-byte buffer goes to 65537 bytes, not 2.
            const std::size_t grown = std::max(total * 2, total + kChunk);
            bytes.resize(std::min(grown, limit));
        }
        const std::size_t want =
            std::min<std::size_t>(bytes.size() - total, std::numeric_limits<ssize_t>::max());
        const ssize_t got = ::read(file.get(), bytes.data() + total, want);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw EReadError();
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::size_t>(got);
    }
    // Only a filled extra byte gets here, so a file of exactly `maxBytes` bytes passes.
    if (total > maxBytes) {
        throw EMemoCapacityError();
    }
    bytes.resize(total);
    return bytes;
}

}  // namespace platform
