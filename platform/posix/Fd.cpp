#include "platform/posix/Fd.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// How long a wait lasts before it looks for a cancel again.
constexpr int kPollMilliseconds = 50;

}  // namespace

int Fd::Close() noexcept {
    if (fd_ < 0) {
        return 0;
    }
    const int rc = ::close(std::exchange(fd_, -1));
    return rc == 0 || errno == EINTR ? 0 : errno;
}

void Fd::Reset() noexcept {
    if (fd_ >= 0) {
        ::close(std::exchange(fd_, -1));
    }
}

int OpenFd(const Path& path, int flags, mode_t mode, Fd& out) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return errno;
    }
    out = Fd(fd);
    return 0;
}

int WaitReady(int fd, short events, const CancelToken* cancel) {
    pollfd wait{fd, events, 0};
    for (;;) {
        if (cancel != nullptr && cancel->Cancelled()) {
            return ECANCELED;
        }
        const int n = ::poll(&wait, 1, cancel != nullptr ? kPollMilliseconds : -1);
        if (n > 0 || (n < 0 && errno != EINTR)) {
            return 0;  // the read or write itself tells what is wrong
        }
    }
}

}  // namespace platform
