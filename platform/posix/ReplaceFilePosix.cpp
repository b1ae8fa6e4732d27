#include "platform/ReplaceFile.h"
#include "platform/ReplaceFileImpl.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/Fd.h"

namespace platform {

namespace {

// What is copied at a time.
constexpr std::size_t kChunk = std::size_t{1} << 20;
// What the kernel allows when it follows links itself.
constexpr int kMaxLinks = 40;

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
                if (const int err = WaitReady(fd, POLLOUT, cancel); err != 0) {
                    return err;
                }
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

// A short name, so that it fits beside a name of the longest length the
// folder allows.
std::string TemporaryLeaf(int attempt) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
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
    return leaf;
}

// A new file in `folder`, unnamed where the file system allows it, so that
// nothing is left behind whatever ends the process; `name` is then empty.
int CreateTemporary(const Path& folder, mode_t mode, Fd& out, Path& name) {
    name.clear();
    if (OpenFd(folder, O_RDWR | O_TMPFILE, mode, out) == 0) {
        return 0;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const Path candidate = folder / TemporaryLeaf(attempt);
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

// Gives an unnamed file a temporary name in `folder`, just before it is
// renamed over the old one.
template <typename Candidate>
int LinkUnnamed(int fd, Candidate candidateFor, Path& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    int err = EEXIST;
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
        const Path candidate = candidateFor(attempt);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            ::linkat(fd, "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH) == 0) {
            name = candidate;
            return 0;
        }
        err = errno;
    }
    return err;
}

int NameUnnamed(int fd, const Path& folder, Path& name) {
    return LinkUnnamed(
        fd, [&folder](int attempt) { return folder / TemporaryLeaf(attempt); }, name);
}

// The shared folder for what a folder that takes no new file cannot hold; it
// survives a reboot.
const Path kSharedFolder = "/var/tmp";

}  // namespace

bool OutOfRoom(int errnum) noexcept {
    return errnum == ENOSPC || errnum == EDQUOT;
}

namespace {

// A file nobody else sees for content on its way: beside the target, on its
// own file system, so that a full disk stops the save before the file is
// touched; in the shared folder only when the folder takes no new file.
int CreateScratch(const Path& folder, Fd& out) {
    Path name;
    int err = CreateTemporary(folder, 0600, out, name);
    if (err != 0 && !OutOfRoom(err)) {
        err = CreateTemporary(kSharedFolder, 0600, out, name);
    }
    if (err == 0 && !name.empty()) {
        ::unlink(name.c_str());
    }
    return err;
}

// Where a backup tells whose it is, so that one in the shared folder is not
// taken for another file's of the same name.
constexpr char kBackupOf[] = "user.plc.backup-of";

// A new file in `folder`, only its maker's to read, that names whose backup
// it is; unnamed where the file system allows, so that a save that ends
// before the file changes leaves none (`name` is then empty). An earlier
// backup that was kept is never written over.
int CreateBackup(const Path& target, const Path& folder, Fd& out, Path& name) {
    name.clear();
    int err = OpenFd(folder, O_RDWR | O_TMPFILE, 0600, out);
    for (int attempt = 0; attempt < kBackupNames && err != 0 && err != EACCES && !OutOfRoom(err);
         ++attempt) {
        const Path candidate = BackupName(folder, target, attempt);
        err = OpenFd(candidate, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600, out);
        if (err == 0) {
            name = candidate;
        } else if (err != EEXIST) {
            break;
        }
    }
    if (err == 0) {
        std::error_code ignored;
        const std::string owner = std::filesystem::absolute(target, ignored).string();
        ::fsetxattr(out.Get(), kBackupOf, owner.data(), owner.size(), 0);
    }
    return err;
}

// How often a cancellable save looks again for a lock another save holds.
constexpr useconds_t kLockRetryMicroseconds = 50'000;

// Two saves of one file follow one another. A file system without locks
// goes without.
int LockFile(int fd, const CancelToken* cancel) {
    for (;;) {
        if (::flock(fd, LOCK_EX | (cancel != nullptr ? LOCK_NB : 0)) == 0) {
            return 0;
        }
        if (errno == EWOULDBLOCK) {
            if (cancel->Cancelled()) {
                return ECANCELED;
            }
            ::usleep(kLockRetryMicroseconds);
        } else if (errno != EINTR) {
            return errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP ? 0 : errno;
        }
    }
}

// Room for `size` bytes, taken before any byte changes, so that a full disk
// or a size limit stops the save while the file is still whole. The size the
// file shows is left as it is.
int Reserve(int fd, off_t size) {
    if (size == 0) {
        return 0;
    }
    int rc;
    do {
        rc = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
        return errno;
    }
    return 0;
}

// Copies `length` bytes at `offset` of `from` to the same place in `to`,
// within the kernel where it can.
int CopyBytes(int from, int to, off_t offset, off_t length, bool& kernelCopy, std::string& buffer) {
    while (length > 0 && kernelCopy) {
        loff_t in = offset;
        loff_t out = offset;
        const ssize_t n =
            ::copy_file_range(from, &in, to, &out, static_cast<std::size_t>(length), 0);
        if (n > 0) {
            offset += n;
            length -= n;
        } else if (n == 0) {
            return EIO;  // the file shrank under us
        } else if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
            kernelCopy = false;
        } else if (errno != EINTR) {
            return errno;
        }
    }
    buffer.resize(kChunk);
    while (length > 0) {
        const ssize_t n = ::pread(
            from, buffer.data(), static_cast<std::size_t>(std::min<off_t>(length, kChunk)), offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n == 0 ? EIO : errno;
        }
        std::size_t done = 0;
        if (const int err =
                WriteAll(to, std::string_view(buffer.data(), static_cast<std::size_t>(n)), offset,
                         done, nullptr);
            err != 0) {
            return err;
        }
        offset += n;
        length -= n;
    }
    return 0;
}

// Copies the first `size` bytes of `from` into `to` at the same places. Holes
// are skipped, so `to` must hold none of its own data there: a sparse file of
// gigabytes copies in what it holds.
int CopySparse(int from, int to, off_t size, const CancelToken* cancel) {
    constexpr off_t kStep = off_t{8} << 20;  // between looks for a cancel
    bool kernelCopy = true;
    std::string buffer;
    for (off_t at = 0; at < size;) {
        if (cancel != nullptr && cancel->Cancelled()) {
            return ECANCELED;
        }
        off_t data = ::lseek(from, at, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) {
                return 0;
            }
            data = at;
        }
        off_t hole = data < size ? ::lseek(from, data, SEEK_HOLE) : size;
        if (hole < 0 || hole > size) {
            hole = size;
        }
        const off_t end = std::min(hole, data + kStep);
        if (data < end) {
            if (const int err = CopyBytes(from, to, data, end - data, kernelCopy, buffer);
                err != 0) {
                return err;
            }
        }
        at = std::max(end, data);
    }
    return 0;
}

// Whether two files hold the same bytes.
bool SameContent(int a, int b) noexcept {
    struct stat sa;
    struct stat sb;
    if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0 || sa.st_size != sb.st_size) {
        return false;
    }
    try {
        std::string x(kChunk, '\0');
        std::string y(kChunk, '\0');
        for (off_t at = 0; at < sa.st_size;) {
            const ssize_t n = ::pread(a, x.data(), x.size(), at);
            if (n <= 0 || ::pread(b, y.data(), static_cast<std::size_t>(n), at) != n ||
                std::memcmp(x.data(), y.data(), static_cast<std::size_t>(n)) != 0) {
                return false;
            }
            at += n;
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Makes `to` share `from`'s blocks over [0, length), or to `from`'s end when
// `length` is 0, without copying a byte: a copy-on-write file system then
// needs no room for it, even when full.
int CloneRange(int from, int to, off_t length) {
    file_clone_range range{};
    range.src_fd = from;
    range.src_length = static_cast<__u64>(length);
    int rc;
    do {
        rc = ::ioctl(to, FICLONERANGE, &range);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

// Whether a failed clone only says the file system or the range does not
// allow one, nothing having changed.
bool CloneRefused(int err) {
    return err == EOPNOTSUPP || err == ENOTTY || err == EXDEV || err == EINVAL || err == ENOSYS ||
           err == EPERM || err == ETXTBSY;
}

// Makes `to` hold exactly the first `size` bytes of `from` (which holds no
// more) over its own, without emptying it first, so that nothing beyond what
// changes is lost on the way. Blocks are shared where `cloning`, else (or
// once a clone is refused, which then clears it) copied.
int PutContent(int from, int to, off_t size, bool& cloning) {
    struct stat st;
    if (::fstat(to, &st) != 0) {
        return errno;
    }
    off_t done = 0;
    if (cloning && size > 0) {
        // A range that ends inside a block must end where both files end.
        const off_t block = st.st_blksize > 0 ? st.st_blksize : 4096;
        const off_t whole = size >= st.st_size ? size : size / block * block;
        if (whole > 0) {
            const int err = CloneRange(from, to, whole == size ? 0 : whole);
            if (err == 0) {
                done = whole;
            } else if (CloneRefused(err)) {
                cloning = false;
            } else {
                return err;
            }
        }
    }
    if (done < size) {
        bool kernelCopy = true;
        std::string buffer;
        if (const int err = CopyBytes(from, to, done, size - done, kernelCopy, buffer); err != 0) {
            return err;
        }
    }
    if (::fstat(to, &st) != 0) {
        return errno;
    }
    if (st.st_size != size && ::ftruncate(to, size) != 0) {
        return errno;
    }
    return 0;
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

class PosixReplaceFile final : public ReplaceFile::Impl {
  public:
    PosixReplaceFile(const Path& path, const CancelToken* cancel)
        : Impl(path, ECANCELED), target_(ResolveLinks(path)), cancel_(cancel) {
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
        if (!S_ISREG(old_.st_mode)) {
            mode_ = Mode::kStream;
            fd_ = std::move(fd);
            return;
        }
        oldFd_ = std::move(fd);
        oldReadable_ = readable;
        if (CanRename()) {
            const int err = CreateTemporary(FolderOf(target_), 0600, fd_, temp_);
            if (err == 0 && CarryOver(oldFd_.Get(), old_, fd_.Get())) {
                mode_ = Mode::kRename;
                return;
            }
            fd_.Reset();
            RemoveTemporary();
            if (OutOfRoom(err)) {
                noRoom_ = err;
                return;
            }
        }
        if (const int err = StartInPlace(); err != 0) {
            throw FileError(FileOp::kCreate, path_, err);
        }
    }

    ~PosixReplaceFile() override {
        if (!done_) {
            Abandon();
        }
    }

    void CommitWritten() override {
        CheckRoom();
        switch (mode_) {
            case Mode::kRename:
                CommitRename();
                break;
            case Mode::kInPlace:
                CommitInPlace();
                break;
            case Mode::kCreated:
            case Mode::kStream:
                CommitDirect();
                break;
        }
    }

  private:
    enum class Mode {
        kRename,   // into a temporary file that then takes the name
        kInPlace,  // into an unnamed file, copied into the existing one at commit
        kCreated,  // into a new file made under the name itself
        kStream,   // into a FIFO or a device, as it comes
    };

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
        if (old_.st_nlink != 1) {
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
        created_ = {st.st_dev, st.st_ino};
    }

    // The file itself is only written once the whole new content is at hand
    // and its old content is safe in a backup: a file that cannot be read
    // back could not be put back, so it is not written at all.
    int StartInPlace() {
        if (!oldReadable_) {
            return EACCES;
        }
        mode_ = Mode::kInPlace;
        const int err = CreateScratch(FolderOf(target_), fd_);
        if (OutOfRoom(err)) {
            noRoom_ = err;
            return 0;
        }
        return err;
    }

    // The save fails as a write would, with the old file whole.
    void CheckRoom() {
        if (noRoom_ != 0) {
            Fail(noRoom_);
        }
    }

    void Sink(std::string_view bytes) override {
        CheckRoom();
        std::size_t done = 0;
        const bool positioned = mode_ != Mode::kStream;
        const int err = WriteAll(fd_.Get(), bytes, positioned ? offset_ : -1, done, cancel_);
        if (err == 0 && cancel_ != nullptr && cancel_->Cancelled()) {
            Fail(ECANCELED);
        }
        if (err != 0) {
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
        if (const int err = SyncFd(fd_.Get()); err != 0) {
            Fail(err);
        }
        if (temp_.empty()) {
            if (const int err = NameUnnamed(fd_.Get(), FolderOf(target_), temp_); err != 0) {
                if (oldFd_) {
                    FallBackInPlace();
                    return;
                }
                Fail(err);
            }
        }
        PassPointOfNoReturn(cancel_);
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
        if (const int err = fd_.Close(); err != 0) {
            Fail(err);
        }
        oldFd_.Reset();
        SyncFolder(FolderOf(target_));
    }

    // The new content is in the temporary file; it goes into the old file.
    void FallBackInPlace() {
        if (!temp_.empty()) {
            ::unlink(temp_.c_str());
            temp_.clear();
        }
        mode_ = Mode::kInPlace;
        if (!oldReadable_) {
            Fail(EACCES);
        }
        CommitInPlace();
    }

    void CommitInPlace() {
        Impl::CommitInPlace(static_cast<std::uint64_t>(offset_), cancel_);
        fd_.Reset();
        if (const int err = oldFd_.Close(); err != 0) {
            Fail(err);
        }
    }

    static bool SameFileSystem(int a, int b) {
        struct stat sa;
        struct stat sb;
        return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev;
    }

    int LockTarget(const CancelToken* cancel) override { return LockFile(oldFd_.Get(), cancel); }

    int TargetSize(std::uint64_t& size) override {
        struct stat now;
        if (::fstat(oldFd_.Get(), &now) != 0) {
            return errno;
        }
        size = static_cast<std::uint64_t>(now.st_size);
        return 0;
    }

    std::vector<Path> BackupFolders() const override { return {FolderOf(target_), kSharedFolder}; }

    int CreateBackup(const Path& folder) override {
        backupFolder_ = folder;
        return platform::CreateBackup(target_, folder, backupFd_, backup_);
    }

    int NameBackup() override {
        if (!backup_.empty()) {
            return 0;
        }
        const int err = LinkUnnamed(
            backupFd_.Get(),
            [this](int attempt) { return BackupName(backupFolder_, target_, attempt); }, backup_);
        if (err == 0) {
            SyncFolder(backupFolder_);
        }
        return err;
    }

    bool CloneToBackup() noexcept override {
        return CloneRange(oldFd_.Get(), backupFd_.Get(), 0) == 0;
    }

    int CopyToBackup(std::uint64_t size, const CancelToken* cancel) override {
        const auto length = static_cast<off_t>(size);
        int err = CopySparse(oldFd_.Get(), backupFd_.Get(), length, cancel);
        if (err == 0 && ::ftruncate(backupFd_.Get(), length) != 0) {
            err = errno;
        }
        return err;
    }

    int SyncBackup() override {
        const int err = SyncFd(backupFd_.Get());
        if (err == 0 && !backup_.empty()) {
            SyncFolder(backupFolder_);
        }
        return err;
    }

    bool ScratchSharesBlocks() override { return SameFileSystem(fd_.Get(), oldFd_.Get()); }

    int Reserve(std::uint64_t size) override {
        return platform::Reserve(oldFd_.Get(), static_cast<off_t>(size));
    }

    int Put(Content content, std::uint64_t size, bool& cloning) noexcept override {
        const int from = content == Content::kNew ? fd_.Get() : backupFd_.Get();
        try {
            return PutContent(from, oldFd_.Get(), static_cast<off_t>(size), cloning);
        } catch (const std::bad_alloc&) {
            return ENOMEM;
        }
    }

    int SyncTarget() noexcept override { return SyncFd(oldFd_.Get()); }

    bool TargetHolds(Content content) noexcept override {
        return SameContent(oldFd_.Get(), content == Content::kNew ? fd_.Get() : backupFd_.Get());
    }

    void DropBackup() noexcept override {
        backupFd_.Reset();
        if (!backup_.empty()) {
            ::unlink(backup_.c_str());
            backup_.clear();
        }
    }

    void CommitDirect() {
        if (mode_ == Mode::kCreated) {
            PassPointOfNoReturn(cancel_);
        }
        if (mode_ == Mode::kCreated && ::ftruncate(fd_.Get(), offset_) != 0) {
            Fail(errno);
        }
        if (::fsync(fd_.Get()) != 0 &&
            (mode_ == Mode::kCreated ||
             (errno != EINVAL && errno != EOPNOTSUPP && errno != EROFS))) {
            Fail(errno);
        }
        if (const int err = fd_.Close(); err != 0) {
            Fail(err);
        }
    }

    Path Backup() const override { return backup_; }

    bool Abandon() noexcept override {
        done_ = true;
        bool whole = true;
        RemoveTemporary();
        if (mode_ == Mode::kCreated) {
            struct stat st;
            fd_.Reset();
            if (::lstat(target_.c_str(), &st) == 0 && st.st_dev == created_.first &&
                st.st_ino == created_.second) {
                ::unlink(target_.c_str());
            }
        } else if (mode_ == Mode::kInPlace && Touched()) {
            whole = Restore();
        }
        if (whole) {
            DropBackup();
        }
        backupFd_.Reset();
        fd_.Reset();
        oldFd_.Reset();
        return whole;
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

    Path target_;  // the file itself, links followed
    const CancelToken* cancel_;
    Mode mode_ = Mode::kInPlace;
    Fd fd_;     // where the content goes
    Fd oldFd_;  // the existing regular file, while the new content is made
    bool oldReadable_ = false;
    struct stat old_ {};
    Path temp_;  // a temporary file's name, while it has one
    std::pair<dev_t, ino_t> created_{};

    Fd backupFd_;
    Path backup_;  // while the backup exists and has a name
    Path backupFolder_;
    int noRoom_ = 0;  // the error a full disk gave before any write

    off_t offset_ = 0;
};

std::vector<Path> LeftBackups(const Path& path) {
    std::vector<Path> found;
    try {
        const Path target = ResolveLinks(path);
        std::error_code ignored;
        const std::string owner = std::filesystem::absolute(target, ignored).string();
        // As the file was named: no "./" before a name without a folder.
        const Path beside = target.parent_path();
        for (const Path& folder : {beside, kSharedFolder}) {
            for (int attempt = 0; attempt < kBackupNames; ++attempt) {
                const Path candidate = BackupName(folder, target, attempt);
                struct stat st;
                if (::lstat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
                    continue;
                }
                std::string tag(owner.size() + 1, '\0');
                const ssize_t n = ::lgetxattr(candidate.c_str(), kBackupOf, tag.data(), tag.size());
                if (folder == beside ||
                    (n >= 0 && tag.substr(0, static_cast<std::size_t>(n)) == owner)) {
                    found.push_back(candidate);
                }
            }
        }
    } catch (const std::exception&) {
    }
    return found;
}

std::unique_ptr<ReplaceFile::Impl> ReplaceFile::Impl::Open(const Path& path,
                                                           const CancelToken* cancel) {
    return std::make_unique<PosixReplaceFile>(path, cancel);
}

}  // namespace platform
