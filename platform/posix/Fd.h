#pragma once

#include <sys/types.h>

#include <utility>

#include "platform/Cancel.h"
#include "platform/Errors.h"

namespace platform {

// Owns one file descriptor, closed when the owner goes.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) noexcept : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Reset(); }

    int Get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }

    // close(2)'s errno, 0 when it succeeded. Linux releases the descriptor
    // even on EINTR, so that one counts as done.
    int Close() noexcept;
    void Reset() noexcept;

  private:
    int fd_ = -1;
};

// open(2), retried when a signal interrupts it, never giving the file to a
// program this one starts nor making it the controlling terminal. Returns
// errno, 0 when `out` holds the file.
int OpenFd(const Path& path, int flags, mode_t mode, Fd& out);

// Waits until `fd` can take `events` (POLLIN, POLLOUT). With `cancel`, it
// looks again every 50 ms and returns ECANCELED once cancelled, so a silent
// pipe or FIFO cannot hold a cancellable read or write (a signal that comes
// just before poll() starts does not interrupt it). Returns 0 when the
// descriptor is ready, or when poll() fails: the read or write then tells.
int WaitReady(int fd, short events, const CancelToken* cancel);

}  // namespace platform
