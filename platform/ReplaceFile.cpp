#include "platform/ReplaceFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Pieces are gathered up to this size before they go to the file.
constexpr std::size_t kChunk = std::size_t{1} << 20;
// What the kernel allows when it follows links itself.
constexpr int kMaxLinks = 40;

class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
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
    // even on EINTR, and the data was synced before, so that one counts as done.
    int Close() noexcept {
        if (fd_ < 0) {
            return 0;
        }
        const int rc = ::close(std::exchange(fd_, -1));
        return rc == 0 || errno == EINTR ? 0 : errno;
    }
    void Reset() noexcept {
        if (fd_ >= 0) {
            ::close(std::exchange(fd_, -1));
        }
    }

  private:
    int fd_ = -1;
};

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

// How long a write to a reader that takes nothing waits before it looks for
// a cancel again.
constexpr int kPollMilliseconds = 50;

// Writes all of `bytes` at `offset` (at the file position when negative),
// adding what reached the file to `done`. Returns errno, 0 when all went.
// A non-blocking descriptor is waited on, and the wait ends with ECANCELED
// once `cancel` is cancelled.
int WriteAll(int fd, std::string_view bytes, off_t offset, std::size_t& done,
             const CancelToken* cancel) {
    while (!bytes.empty()) {
        const ssize_t n = offset < 0 ? ::write(fd, bytes.data(), bytes.size())
                                     : ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (cancel != nullptr && cancel->Cancelled()) {
                    return ECANCELED;
                }
                pollfd wait{fd, POLLOUT, 0};
                ::poll(&wait, 1, cancel != nullptr ? kPollMilliseconds : -1);
                continue;
            }
            return errno;
        }
        if (n == 0) {
            return ENOSPC;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        done += static_cast<std::size_t>(n);
        if (offset >= 0) {
            offset += n;
        }
    }
    return 0;
}

int ReadAll(int fd, std::string& out) {
    char buffer[65536];
    for (off_t offset = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (n == 0) {
            return 0;
        }
        out.append(buffer, static_cast<std::size_t>(n));
        offset += n;
    }
}

int SyncFd(int fd) {
    return ::fsync(fd) == 0 ? 0 : errno;
}

// Follows symbolic links to the path of the file they name, which need not
// exist. Links in the folders above are left to the kernel.
Path ResolveLinks(const Path& path) {
    Path current = path;
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno == ENOENT) {
                return current;
            }
            throw FileError(FileOp::kCreate, path, errno);
        }
        if (!S_ISLNK(st.st_mode)) {
            return current;
        }
        if (hops == kMaxLinks) {
            throw FileError(FileOp::kCreate, path, ELOOP);
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n < 0) {
            throw FileError(FileOp::kCreate, path, errno);
        }
        target.resize(static_cast<std::size_t>(n));
        const Path next(target);
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
}

Path FolderOf(const Path& path) {
    const Path folder = path.parent_path();
    return folder.empty() ? Path(".") : folder;
}

// A new file with a short name in `folder`, so that it fits beside a name of
// the longest length the folder allows.
int CreateTemporary(const Path& folder, mode_t mode, Fd& out, Path& name) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char raw[6];
        if (::getrandom(raw, sizeof raw, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof raw)) {
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME, &now);
            for (std::size_t i = 0; i < sizeof raw; ++i) {
                raw[i] = static_cast<unsigned char>((now.tv_nsec >> (i * 5)) + attempt * 7 + i);
            }
        }
        std::string leaf = ".plc-";
        for (const unsigned char r : raw) {
            leaf += kLetters[r % (sizeof kLetters - 1)];
        }
        const Path candidate = folder / leaf;
        const int err = OpenFd(candidate, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, mode, out);
        if (err == 0) {
            name = candidate;
            return 0;
        }
        if (err != EEXIST) {
            return err;
        }
    }
    return EEXIST;
}

bool ListXattrs(int fd, std::vector<std::string>& names) {
    names.clear();
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) {
            return errno == ENOTSUP;
        }
        std::string list(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::flistxattr(fd, list.data(), list.size());
        if (got < 0) {
            if (errno == ERANGE) {
                continue;
            }
            return false;
        }
        list.resize(static_cast<std::size_t>(got));
        for (std::size_t start = 0; start < list.size();) {
            const std::size_t end = list.find('\0', start);
            names.push_back(list.substr(start, end - start));
            start = end == std::string::npos ? list.size() : end + 1;
        }
        return true;
    }
}

bool GetXattr(int fd, const std::string& name, std::string& value) {
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0) {
            return false;
        }
        value.assign(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (got < 0) {
            if (errno == ERANGE) {
                continue;
            }
            return false;
        }
        value.resize(static_cast<std::size_t>(got));
        return true;
    }
}

// Gives `to` exactly the extended attributes of `from` (ACLs included): the
// new file may have inherited a folder's default ACL the old one lacks.
bool CopyXattrs(int from, int to) {
    std::vector<std::string> wanted;
    std::vector<std::string> present;
    if (!ListXattrs(from, wanted) || !ListXattrs(to, present)) {
        return false;
    }
    std::string value;
    for (const std::string& name : wanted) {
        if (!GetXattr(from, name, value) ||
            ::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) {
            return false;
        }
    }
    for (const std::string& name : present) {
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() &&
            ::fremovexattr(to, name.c_str()) != 0) {
            return false;
        }
    }
    return true;
}

// Gives the new file the old one's owner, group, mode bits and extended
// attributes; false when any of them does not stick. Writing into a file
// takes away its set-user-ID bits and capabilities, so this is done again
// once the content is there.
bool CarryOver(int oldFd, const struct stat& old, int newFd) {
    struct stat now;
    if (::fstat(newFd, &now) != 0) {
        return false;
    }
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        ::fchown(newFd, old.st_uid, old.st_gid) != 0) {
        return false;
    }
    if (::fchmod(newFd, old.st_mode & 07777) != 0 || !CopyXattrs(oldFd, newFd) ||
        ::fstat(newFd, &now) != 0) {
        return false;
    }
    return now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
           (now.st_mode & 07777) == (old.st_mode & 07777);
}

void SyncFolder(const Path& folder) {
    Fd dir;
    if (OpenFd(folder, O_RDONLY | O_DIRECTORY, 0, dir) == 0) {
        ::fsync(dir.Get());
    }
}

}  // namespace

class ReplaceFile::Impl {
  public:
    Impl(const Path& path, const CancelToken* cancel)
        : path_(path), target_(ResolveLinks(path)), cancel_(cancel) {
        buffer_.reserve(kChunk);
        struct stat st;
        if (::lstat(target_.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                throw FileError(FileOp::kCreate, path_, errno);
            }
            StartNewFile(path_ != target_);
            return;
        }
        if (S_ISDIR(st.st_mode)) {
            throw FileError(FileOp::kCreate, path_, EISDIR);
        }
        Fd fd;
        bool readable = true;
        if (const int err = OpenExisting(st, fd, readable); err != 0) {
            throw FileError(FileOp::kCreate, path_, err);
        }
        if (::fstat(fd.Get(), &old_) != 0) {
            throw FileError(FileOp::kCreate, path_, errno);
        }
        if (CanRename() && CreateTemporary(FolderOf(target_), 0600, fd_, temp_) == 0) {
            if (CarryOver(fd.Get(), old_, fd_.Get())) {
                mode_ = Mode::kRename;
                oldFd_ = std::move(fd);
                oldReadable_ = readable;
                return;
            }
            RemoveTemporary();
        }
        if (const int err = StartInPlace(std::move(fd), readable); err != 0) {
            throw FileError(FileOp::kCreate, path_, err);
        }
    }

    ~Impl() {
        if (!done_) {
            Abandon();
        }
    }

    void Write(std::string_view bytes) {
        CheckOpen();
        if (buffer_.size() + bytes.size() < kChunk) {
            buffer_.append(bytes);
            return;
        }
        Flush();
        if (bytes.size() >= kChunk) {
            Sink(bytes);
        } else {
            buffer_.append(bytes);
        }
    }

    void Commit() {
        CheckOpen();
        Flush();
        if (mode_ == Mode::kRename) {
            CommitRename();
        } else {
            CommitInPlace();
        }
        done_ = true;
    }

  private:
    enum class Mode {
        kRename,   // into a temporary file that then takes the name
        kInPlace,  // into the existing file
        kCreated,  // into a new file made under the name itself
    };

    void CheckOpen() const {
        if (failure_ != 0) {
            throw FileError(FileOp::kWrite, path_, failure_);
        }
        if (done_) {
            throw std::logic_error("ReplaceFile used after Commit");
        }
    }

    // Opens the file as an editor would, without truncating it, and lets the
    // kernel follow the links so its guards for shared folders apply. A FIFO
    // opened without O_NONBLOCK would wait for a reader forever; a cancellable
    // write stays non-blocking, so a reader that takes nothing cannot hold it.
    int OpenExisting(const struct stat& st, Fd& fd, bool& readable) const {
        if (!S_ISREG(st.st_mode)) {
            readable = false;
            if (const int err = OpenFd(path_, O_WRONLY | O_NONBLOCK, 0, fd); err != 0) {
                return err;
            }
            const int flags = ::fcntl(fd.Get(), F_GETFL);
            if (flags < 0 ||
                (cancel_ == nullptr && ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)) {
                return errno;
            }
            return 0;
        }
        readable = true;
        int err = OpenFd(path_, O_RDWR, 0, fd);
        if (err == EACCES) {
            readable = false;
            err = OpenFd(path_, O_WRONLY, 0, fd);
        }
        return err;
    }

    bool CanRename() const {
        if (!S_ISREG(old_.st_mode) || old_.st_nlink != 1) {
            return false;
        }
        // The file opened must still be the one under the name to be replaced.
        struct stat named;
        struct stat folder;
        return ::lstat(target_.c_str(), &named) == 0 && named.st_dev == old_.st_dev &&
               named.st_ino == old_.st_ino && ::stat(FolderOf(target_).c_str(), &folder) == 0 &&
               folder.st_dev == old_.st_dev;
    }

    // Mode 0666 lets the umask and the folder's default ACL decide, as for any
    // new file. A dangling link is followed by the kernel, as an editor's
    // save would.
    void StartNewFile(bool danglingLink) {
        if (!danglingLink && CreateTemporary(FolderOf(target_), 0666, fd_, temp_) == 0) {
            mode_ = Mode::kRename;
            return;
        }
        const int flags = O_RDWR | O_CREAT | (danglingLink ? 0 : O_EXCL);
        if (const int err = OpenFd(path_, flags, 0666, fd_); err != 0) {
            throw FileError(FileOp::kCreate, path_, err);
        }
        struct stat st;
        if (::fstat(fd_.Get(), &st) != 0) {
            const int err = errno;
            fd_.Reset();
            ::unlink(target_.c_str());
            throw FileError(FileOp::kCreate, path_, err);
        }
        mode_ = Mode::kCreated;
        regular_ = true;
        created_ = {st.st_dev, st.st_ino};
    }

    // Keeps a regular file's old content at hand to put back if writing fails.
    int StartInPlace(Fd fd, bool readable) {
        fd_ = std::move(fd);
        mode_ = Mode::kInPlace;
        regular_ = S_ISREG(old_.st_mode);
        canRestore_ = regular_ && readable;
        offset_ = 0;
        written_ = 0;
        touched_ = false;
        reserve_ = true;
        oldBytes_.clear();
        if (canRestore_) {
            if (const int err = ReadAll(fd_.Get(), oldBytes_); err != 0) {
                return err;
            }
        }
        oldSize_ = canRestore_ ? static_cast<off_t>(oldBytes_.size()) : regular_ ? old_.st_size : 0;
        reserved_ = oldSize_;
        return 0;
    }

    void Flush() {
        if (!buffer_.empty()) {
            Sink(buffer_);
            buffer_.clear();
        }
    }

    void Sink(std::string_view bytes) {
        const off_t end = offset_ + static_cast<off_t>(bytes.size());
        touched_ = true;
        if (mode_ != Mode::kRename && regular_ && end > reserved_ && reserve_) {
            // A file that grows gets its room first, so that a full disk or a
            // size limit usually stops the save before anything is changed.
            int rc;
            do {
                rc = ::fallocate(fd_.Get(), 0, reserved_, end - reserved_);
            } while (rc != 0 && errno == EINTR);
            if (rc != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
                Fail(errno);
            }
            reserved_ = rc == 0 ? end : reserved_;
            reserve_ = rc == 0;
        }
        std::size_t done = 0;
        const bool positioned = mode_ == Mode::kRename || regular_;
        const int err = WriteAll(fd_.Get(), bytes, positioned ? offset_ : -1, done, cancel_);
        written_ = std::max(written_, offset_ + static_cast<off_t>(done));
        if (err == ECANCELED) {
            offset_ += static_cast<off_t>(done);
            throw CancelledError();
        }
        if (err != 0) {
            offset_ += static_cast<off_t>(done);
            Fail(err);
        }
        if (mode_ == Mode::kRename) {
            // The disk starts taking what is written while the rest is made,
            // so the sync at commit has little left to wait for. Only advice.
            ::sync_file_range(fd_.Get(), offset_, static_cast<off_t>(done), SYNC_FILE_RANGE_WRITE);
        }
        offset_ += static_cast<off_t>(done);
    }

    void CommitRename() {
        if (oldFd_ && !CarryOver(oldFd_.Get(), old_, fd_.Get())) {
            FallBackInPlace();
            return;
        }
        if (int err = SyncFd(fd_.Get()); err != 0 || (err = fd_.Close()) != 0) {
            Fail(err);
        }
        if (::rename(temp_.c_str(), target_.c_str()) != 0) {
            // A file mounted over another cannot be renamed over; it can
            // still be written into.
            if (oldFd_ && (errno == EBUSY || errno == EXDEV)) {
                FallBackInPlace();
                return;
            }
            Fail(errno);
        }
        temp_.clear();
        oldFd_.Reset();
        SyncFolder(FolderOf(target_));
    }

    // The content is in the temporary file; copies it into the old file.
    void FallBackInPlace() {
        Fd source = std::move(fd_);
        if (!source) {
            if (const int err = OpenFd(temp_, O_RDONLY, 0, source); err != 0) {
                Fail(err);
            }
        }
        if (const int err = StartInPlace(std::move(oldFd_), oldReadable_); err != 0) {
            Fail(err);
        }
        std::string chunk(kChunk, '\0');
        for (off_t from = 0;;) {
            const ssize_t n = ::pread(source.Get(), chunk.data(), chunk.size(), from);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                Fail(errno);
            }
            if (n == 0) {
                break;
            }
            Sink(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
            from += n;
        }
        source.Reset();
        RemoveTemporary();
        CommitInPlace();
    }

    void CommitInPlace() {
        if (regular_ && ::ftruncate(fd_.Get(), offset_) != 0) {
            Fail(errno);
        }
        if (::fsync(fd_.Get()) != 0 &&
            (regular_ || (errno != EINVAL && errno != EOPNOTSUPP && errno != EROFS))) {
            Fail(errno);
        }
        if (const int err = fd_.Close(); err != 0) {
            Fail(err);
        }
    }

    [[noreturn]] void Fail(int errnum) {
        Abandon();
        failure_ = errnum;
        throw FileError(FileOp::kWrite, path_, errnum);
    }

    // Leaves the file as it was; never throws.
    void Abandon() noexcept {
        done_ = true;
        RemoveTemporary();
        if (mode_ == Mode::kCreated) {
            struct stat st;
            fd_.Reset();
            if (::lstat(target_.c_str(), &st) == 0 && st.st_dev == created_.first &&
                st.st_ino == created_.second) {
                ::unlink(target_.c_str());
            }
        } else if (mode_ == Mode::kInPlace && regular_ && touched_) {
            Restore();
        }
        fd_.Reset();
        oldFd_.Reset();
    }

    // Only what was written over needs putting back.
    void Restore() noexcept {
        if (!fd_ && OpenFd(target_, O_WRONLY, 0, fd_) != 0) {
            return;
        }
        if (canRestore_) {
            const auto length = std::min(static_cast<std::size_t>(written_), oldBytes_.size());
            std::size_t done = 0;
            WriteAll(fd_.Get(), std::string_view(oldBytes_).substr(0, length), 0, done, nullptr);
        }
        ::ftruncate(fd_.Get(), oldSize_);
        ::fsync(fd_.Get());
    }

    void RemoveTemporary() noexcept {
        if (!temp_.empty()) {
            if (mode_ == Mode::kRename) {
                fd_.Reset();
            }
            ::unlink(temp_.c_str());
            temp_.clear();
        }
    }

    Path path_;    // as the caller named it, for messages
    Path target_;  // the file itself, links followed
    const CancelToken* cancel_;
    Mode mode_ = Mode::kInPlace;
    Fd fd_;     // where the content goes
    Fd oldFd_;  // the file being replaced, while a temporary file is written
    bool oldReadable_ = false;
    struct stat old_ {};
    Path temp_;  // the temporary file while it exists
    std::pair<dev_t, ino_t> created_{};

    bool regular_ = false;
    bool canRestore_ = false;
    std::string oldBytes_;
    off_t oldSize_ = 0;
    off_t reserved_ = 0;
    bool reserve_ = true;

    std::string buffer_;
    off_t offset_ = 0;
    off_t written_ = 0;  // the end of what has reached the file
    bool touched_ = false;
    bool done_ = false;
    int failure_ = 0;
};

ReplaceFile::ReplaceFile(const Path& path, const CancelToken* cancel)
    : impl_(std::make_unique<Impl>(path, cancel)) {}

ReplaceFile::~ReplaceFile() = default;

void ReplaceFile::Write(std::string_view bytes) {
    impl_->Write(bytes);
}

void ReplaceFile::Commit() {
    impl_->Commit();
}

void SaveFileBytes(const Path& path, std::string_view bytes) {
    ReplaceFile file(path);
    file.Write(bytes);
    file.Commit();
}

}  // namespace platform
