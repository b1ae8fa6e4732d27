/*
 * Runs real saves through ReplaceFile and checks the disk afterwards: content, inode, mode, owner,
 * extended attributes and the names left in the folder. Most tests follow one path: set up a
 * folder, record its names or the file's inode, run a save through Save() or by hand with Write()
 * and Commit(), then compare. An inode that changes means the file was renamed over, and one that
 * stays means it was written in place. Tests that need mounts or another user run inside
 * RunInChild(), whose non-empty result becomes the skip reason. Later tests kill, cancel or race
 * saves of large contents to catch them half done.
 */
#include "platform/ReplaceFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Errors.h"
#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/Mounts.h"
#include "support/TempDir.h"

using platform::ReplaceFile;
using platform::SaveFileBytes;
namespace fs = std::filesystem;

namespace {

// Stands for a user other than root: files are given to it, an ACL names it, and child processes
// switch to it.
constexpr uid_t kNobody = 65534;
// The 14 bytes end in CRLF, so a byte-for-byte comparison also shows any line-ending translation.
const std::string kOld = "old,http://a\r\n";
// Expected for failures after the file was opened for saving; failures to open or create it carry
// the path and reason built by CreateError().
const std::string kWriteError = "Stream write error";

// Uses lstat(), so a symbolic link is described itself and not what it leads to. A failed call is
// recorded as a test failure and a zeroed struct comes back, so the caller carries on.
struct stat StatOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Lists one level only, without entering subfolders. Two sets taken before and after a save
// compare equal exactly when no name was added or removed, whatever order the directory is read
// in.
std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Bytes that show it when a piece lands in the wrong place.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // i * 7 alone would repeat after 256 bytes; i / 251 shifts it a little in each stretch of
        // 251. Byte 0 is 0 and byte 256 is (1792 + 1) % 256 = 1, and byte 4096 is 16, so blocks
        // swapped at page boundaries show. A shorter pattern is a prefix of a longer one, which
        // matters when one overwrites another.
        bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
    }
    return bytes;
}

// The message a save ends with, empty when it succeeded.
std::string Save(const fs::path& path, std::string_view bytes, std::size_t pieceSize = 0) {
    // Only FileError becomes text; another exception, such as a cancel, passes through to the
    // caller. The ReplaceFile is destroyed while the stack unwinds, so its cleanup is over before
    // the message is returned and the folder can be inspected at once.
    try {
        ReplaceFile file(path);
        // A piece size of 0 means a single Write() of everything, and that call is made even for
        // empty content.
        if (pieceSize == 0) {
            file.Write(bytes);
        }
        // substr() shortens the last piece: 3 MiB in pieces of 1000 is 3145 full pieces and one of
        // 728 bytes.
        for (std::size_t at = 0; pieceSize != 0 && at < bytes.size(); at += pieceSize) {
            file.Write(bytes.substr(at, pieceSize));
        }
        file.Commit();
        return {};
    } catch (const platform::FileError& e) {
        return e.what();
    }
}

// The message is expected to name the path the caller gave, so for a symbolic link it is the link
// and not its target.
std::string CreateError(const fs::path& path, const std::string& reason) {
    return "Cannot create file \"" + path.string() + "\". " + reason;
}

std::string Xattr(const fs::path& path, const char* name) {
    char value[256];
    const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? std::string("<none>") : std::string(value, static_cast<std::size_t>(n));
}

// An ACL in the kernel's xattr form: owner rw, user `uid` r, group r, mask r.
std::string AclGranting(uid_t uid) {
    std::string acl;
    // Appends the low bytes of a value, least significant first, as this format requires on any
    // machine: 65534 in four bytes becomes FE FF 00 00.
    const auto put = [&acl](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            acl += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    };
    // An entry is 2 + 2 + 4 = 8 bytes, so five entries after the 4-byte version give 44.
    const auto entry = [&put](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
        put(tag, 2);
        put(perm, 2);
        put(id, 4);
    };
    put(2, 4);  // version
    // The kernel accepts entries only in this order: owner, named user, owning group, mask,
    // others. Naming a user makes the mask entry mandatory. An id of ~0u marks entries that name
    // nobody, and the last entry gives others no access.
    entry(0x01, 6, ~0u);
    entry(0x02, 4, uid);
    entry(0x04, 4, ~0u);
    entry(0x10, 4, ~0u);
    entry(0x20, 0, ~0u);
    return acl;
}

// Tests the effective user, the one that permission checks go by.
bool IsRoot() {
    return ::geteuid() == 0;
}

// A file replaced whole takes a new inode; a file written in place keeps its.
TEST(ReplaceFile, RenamesOrdinaryFilesAndWritesHardLinksInPlace) {
    const struct {
        const char* name;
        std::string bytes;
        std::size_t pieceSize;
        bool hardLinked;
    } cases[] = {
        {"text", "\xEF\xBB\xBF#EXTM3U\r\n", 0, false},
        {"binary", std::string("\0\xFF\xFE", 3), 0, false},
        {"empty", "", 0, false},
        {"many pieces", Pattern(3 << 20), 1000, false},
        {"one piece larger than the buffer", Pattern(3 << 20), 0, false},
        {"hard link, shorter", "new", 0, true},
        {"hard link, many pieces", Pattern(3 << 20), 4099, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        const fs::path path = dir / "list.txt";
        WriteAll(path, "old content, longer than the new one");
        ::chmod(path.c_str(), 0640);
        // With a second name on the inode, a rename would move only list.txt to the new content
        // and leave link.txt on the old. Hence the save must write in place.
        if (c.hardLinked) {
            fs::create_hard_link(path, dir / "link.txt");
            // A backup an interrupted save left is never written over.
            WriteAll(dir / "list.txt.plc-backup", kOld);
        }
        // Taken after the setup, so the link and the earlier backup belong to the expected names
        // and only additions by the save stand out.
        const auto names = Names(dir.path());
        const ino_t inode = StatOf(path).st_ino;

        ASSERT_EQ(Save(path, c.bytes, c.pieceSize), "");

        // Compares inside EXPECT_TRUE so that a failure doesn't print megabytes of binary data.
        EXPECT_TRUE(ReadAll(path) == c.bytes);
        EXPECT_EQ(StatOf(path).st_mode & 07777, 0640u);
        // One comparison covers both directions: a hard-linked file must keep its inode and an
        // ordinary one must not.
        EXPECT_EQ(StatOf(path).st_ino == inode, c.hardLinked);
        EXPECT_EQ(Names(dir.path()), names) << "a temporary file left behind";
        if (c.hardLinked) {
            EXPECT_TRUE(ReadAll(dir / "link.txt") == c.bytes);
            EXPECT_EQ(StatOf(path).st_nlink, 2u);
            EXPECT_EQ(ReadAll(dir / "list.txt.plc-backup"), kOld);
        }
    }
}

TEST(ReplaceFile, NewFileTakesModeFromUmask) {
    const struct {
        mode_t umask;
        mode_t mode;
    } cases[] = {{022, 0644}, {077, 0600}, {0, 0666}};
    // The expected mode is 0666 with the umask bits taken out: 0666 & ~022 is 0644, and 0666 &
    // ~077 is 0600.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.umask);
        const TempDir dir;
        // The umask belongs to the whole process, so it is put back right after the save and
        // before an assertion can leave the test.
        const mode_t old = ::umask(c.umask);
        const std::string error = Save(dir / "new.m3u", "#EXTM3U\r\n");
        ::umask(old);
        ASSERT_EQ(error, "");
        EXPECT_EQ(ReadAll(dir / "new.m3u"), "#EXTM3U\r\n");
        EXPECT_EQ(StatOf(dir / "new.m3u").st_mode & 07777, c.mode);
        EXPECT_EQ(Names(dir.path()), std::set<std::string>{"new.m3u"});
    }
}

TEST(ReplaceFile, ReportsWhatCannotBeCreated) {
    const TempDir dir;
    // The links a and b point at each other, so following either never reaches a file. Creating
    // them works because a link's target isn't looked up at that point.
    fs::create_symlink("b", dir / "a");
    fs::create_symlink("a", dir / "b");
    fs::create_symlink("self", dir / "self");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    const auto names = Names(dir.path());
    const struct {
        const char* name;
        fs::path path;
        std::string reason;
    } cases[] = {
        {"missing folder", dir / "no/such.txt", "No such file or directory"},
        {"directory", dir.path(), "Is a directory"},
        {"symlink loop", dir / "a", "Too many levels of symbolic links"},
        {"symlink to itself", dir / "self", "Too many levels of symbolic links"},
        // Instead of waiting for a reader that may never come.
        {"FIFO without a reader", dir / "fifo", "No such device or address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same content is sent to each path, and the error must come back as text with the
        // system's reason for that path, not as a success or a hang.
        EXPECT_EQ(Save(c.path, "abc"), CreateError(c.path, c.reason));
    }
    // A refused save must neither add a temporary file nor turn the FIFO into an ordinary file.
    EXPECT_EQ(Names(dir.path()), names);
    EXPECT_TRUE(S_ISFIFO(StatOf(dir / "fifo").st_mode));
}

TEST(ReplaceFile, FollowsSymbolicLinks) {
    const struct {
        const char* name;
        // An empty target stands for the absolute path of `file`, which isn't known until the case
        // has its temporary folder.
        std::vector<std::pair<std::string, std::string>> links;  // name, target
        std::string file;                                        // what they lead to
        bool exists;
    } cases[] = {
        {"absolute link", {{"link", ""}}, "list.txt", true},
        {"chain of relative links",
         {{"link", "hop"}, {"hop", "sub/list.txt"}},
         "sub/list.txt",
         true},
        {"dangling link", {{"link", "sub/new.txt"}}, "sub/new.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        fs::create_directory(dir / "sub");
        if (c.exists) {
            WriteAll(dir / c.file, kOld);
        }
        for (const auto& [name, target] : c.links) {
            // Relative targets are stored as written and resolve from the link's own folder, so
            // "sub/list.txt" leads into dir/sub.
            fs::create_symlink(target.empty() ? dir / c.file : target, dir / name);
        }

        ASSERT_EQ(Save(dir / "link", "new"), "");

        EXPECT_EQ(ReadAll(dir / c.file), "new");
        for (const auto& [name, target] : c.links) {
            // A rename aimed at the link's own name would have replaced it with an ordinary file;
            // each link in the chain must survive.
            EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
        }
        // The top folder holds the links, the folder sub and, in the first case, list.txt itself:
        // 1 + 2 = 3, then 2 + 1 = 3 for the chain and 1 + 1 = 2 for the dangling link. A temporary
        // file beside the link or beside its target breaks this count or the next one.
        EXPECT_EQ(Names(dir.path()).size(), c.links.size() + (c.file == "list.txt" ? 2 : 1));
        EXPECT_EQ(Names(dir / "sub").size(), c.file == "list.txt" ? 0u : 1u);
    }
}

// The three starting points of the failure tests: one name, which is replaced by a rename; two
// names, which are written in place; and no file yet.
enum class Kind { kOrdinary, kHardLinked, kNew };

struct KindCase {
    const char* name;
    Kind kind;
};
constexpr KindCase kKinds[] = {
    {"ordinary file", Kind::kOrdinary},
    {"hard-linked file", Kind::kHardLinked},
    {"new file", Kind::kNew},
};
// Runs from 10 bytes, shorter than the 14 of kOld, to 1 MiB, so failures can strike both at the
// first bytes to reach the disk and after many have.
const std::size_t kSizes[] = {10, 5000, 16 << 10, 1 << 20};

// Puts the old file (and its second name) in `dir`; returns its path.
fs::path MakeOld(const fs::path& dir, Kind kind) {
    const fs::path path = dir / "list.txt";
    // For a new file nothing is created, and the path returned doesn't exist yet.
    if (kind != Kind::kNew) {
        WriteAll(path, kOld);
    }
    if (kind == Kind::kHardLinked) {
        fs::create_hard_link(path, dir / "link.txt");
    }
    return path;
}

// `names` must have been taken before the save. For a new file the name comparison is the whole
// check, since list.txt must not exist afterwards. For a hard link both names are read, as a
// broken link could hide behind one good copy.
void ExpectOldWhole(const fs::path& dir, Kind kind, const std::set<std::string>& names) {
    EXPECT_EQ(Names(dir), names) << "a temporary or half-written file left behind";
    if (kind != Kind::kNew) {
        EXPECT_EQ(ReadAll(dir / "list.txt"), kOld);
    }
    if (kind == Kind::kHardLinked) {
        EXPECT_EQ(ReadAll(dir / "link.txt"), kOld);
    }
}

TEST(ReplaceFile, FailedWriteLeavesOldFileWhole) {
    for (const auto& k : kKinds) {
        for (const std::size_t size : kSizes) {
            SCOPED_TRACE(std::string(k.name) + ", " + std::to_string(size) + " bytes");
            const TempDir dir;
            const fs::path path = MakeOld(dir.path(), k.kind);
            const auto names = Names(dir.path());
            std::string error;
            {
                // Half the content would fit, so the failure comes part-way: 2500 of 5000 bytes,
                // for example. The inner scope ends the limit before the checks run.
                const FileSizeLimit limit(size / 2);
                error = Save(path, Pattern(size));
            }
            EXPECT_EQ(error, kWriteError);
            ExpectOldWhole(dir.path(), k.kind, names);
        }
    }
}

TEST(ReplaceFile, AbandonedWriteLeavesOldFileWhole) {
    for (const auto& k : kKinds) {
        SCOPED_TRACE(k.name);
        const TempDir dir;
        const fs::path path = MakeOld(dir.path(), k.kind);
        const auto names = Names(dir.path());
        {
            // There is no Commit(), so the end of this scope destroys an unfinished save. The old
            // file must be whole after the destructor has run.
            ReplaceFile file(path);
            file.Write(Pattern(3 << 20));  // past the buffer: some reaches the file
        }
        ExpectOldWhole(dir.path(), k.kind, names);
    }
}

TEST(ReplaceFile, FullFileSystemLeavesOldFileWhole) {
    if (!IsRoot()) {
        GTEST_SKIP() << "mounting a tmpfs needs root";
    }
    const TempDir dir;
    // The mounts are made in a child with its own mount namespace, so the test process never sees
    // them.
    const std::string skipped = RunInChild([&] {
        EnterPrivateMountNamespace();
        int n = 0;
        for (const auto& k : kKinds) {
            for (const std::size_t size : kSizes) {
                SCOPED_TRACE(std::string(k.name) + ", " + std::to_string(size) + " bytes");
                // Each case gets a folder of its own because nothing is unmounted in this loop:
                // three kinds by four sizes make twelve mounts.
                const fs::path mount = dir / std::to_string(n++);
                fs::create_directory(mount);
                MountTmpfs(mount, "64k");
                // Has to come before the filler, since afterwards there is no room for the old
                // file either.
                const fs::path path = MakeOld(mount, k.kind);
                {
                    const int fd = ::open((mount / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
                    const std::string block(4096, 'f');
                    // A short write still counts as progress; the loop stops at the first call
                    // that writes nothing or fails, when the 64 KiB are used up.
                    while (::write(fd, block.data(), block.size()) > 0) {
                    }
                    ::close(fd);
                }
                // Taken after the filler is written, so it counts as an expected name.
                const auto names = Names(mount);

                // Written in place too, the file is only touched once its
                // backup and the new content are safe.
                EXPECT_EQ(Save(path, Pattern(size)), kWriteError);

                ExpectOldWhole(mount, k.kind, names);
            }
        }
    });
    if (!skipped.empty()) {
        GTEST_SKIP() << skipped;
    }
}

// Fills the file system under `mount` but for about `free` bytes.
void FillLeaving(const fs::path& mount, std::size_t free) {
    // Works by reservation: slack takes up `free` bytes first, the filler takes the rest, and
    // deleting slack at the end gives its bytes back. With `free` at 0 there is no slack and the
    // disk stays full.
    const fs::path slack = mount / "slack";
    if (free != 0) {
        WriteAll(slack, std::string(free, 's'));
    }
    const int fd = ::open((mount / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    struct statvfs vfs {};
    if (::fstatvfs(fd, &vfs) == 0) {
        // Preallocates all but the last 16 MiB in one quick call. With 100 MiB available, 84 are
        // allocated and 16 are left for the loops below; with less than 16 the result is negative
        // and the step is skipped. The seek then goes to the end, so the loops add to the
        // allocated part instead of overwriting it. If the allocation failed, the end is still 0
        // and the loops fill everything.
        const off_t bulk = static_cast<off_t>(vfs.f_bavail * vfs.f_frsize) - (off_t{16} << 20);
        if (bulk > 0) {
            ::fallocate(fd, 0, 0, bulk);
            ::lseek(fd, 0, SEEK_END);
        }
    }
    // Large blocks go fast but stop while up to a megabyte may be left; the 4 KiB blocks then use
    // up that remainder.
    for (const std::size_t block : {std::size_t{1} << 20, std::size_t{4096}}) {
        const std::string bytes(block, 'f');
        while (::write(fd, bytes.data(), bytes.size()) > 0) {
        }
    }
    ::fsync(fd);
    ::close(fd);
    // The filler has been flushed and closed by now, so its pending data can't claim the space
    // that slack gives up.
    if (free != 0) {
        fs::remove(slack);
    }
    ::sync();
}

// On a full or nearly full disk of any kind, a save, renamed or written in
// place, leaves the file old or new whole and says which; on a copy-on-write
// file system even an overwrite in place needs room.
TEST(ReplaceFile, FullDiskLeavesOldOrNewFile) {
    if (!IsRoot()) {
        GTEST_SKIP() << "mounting needs root";
    }
    const TempDir dir;
    const std::string skipped = RunInChild([&] {
        EnterPrivateMountNamespace();
        int n = 0;
        // Five kinds by four amounts of free space give twenty file systems, one at a time: each
        // is unmounted and its image deleted before the next.
        for (const char* kind : {"tmpfs", "ext4", "xfs", "btrfs", "btrfs-mixed"}) {
            for (const std::size_t free : {std::size_t{0}, std::size_t{1} << 20,
                                           std::size_t{5} << 20, std::size_t{12} << 20}) {
                SCOPED_TRACE(std::string(kind) + ", " + std::to_string(free >> 20) + " MiB free");
                const fs::path mount = dir / std::to_string(n++);
                fs::create_directory(mount);
                MountFileSystem(kind, mount.string() + ".img", mount);
                const fs::path linked = mount / "list.dpl";
                const fs::path single = mount / "single.dpl";
                // One file has a second name and is saved in place, the other is renamed over.
                // Both start at 4 MiB and must exist before the disk is filled.
                for (const fs::path& path : {linked, single}) {
                    WriteAll(path, Pattern(4 << 20));
                }
                fs::create_hard_link(linked, mount / "link.dpl");
                FillLeaving(mount, free);
                const auto names = Names(mount);
                for (const fs::path& path : {linked, single}) {
                    // What the file should hold at this point. The three sizes are saved one after
                    // another onto the same file, so a successful save becomes the old content of
                    // the next one.
                    std::string current = Pattern(4 << 20);
                    for (const std::size_t size :
                         {std::size_t{1} << 10, std::size_t{3} << 20, std::size_t{8} << 20}) {
                        SCOPED_TRACE(path.filename().string() + ", " + std::to_string(size + 1) +
                                     " bytes");
                        // The first byte becomes the mount's number, 1 to 20, where the pattern
                        // has 0. Otherwise 3 MiB of pattern written over 4 MiB of the same pattern
                        // would change nothing, and a half-done overwrite would pass for the old
                        // file. The extra byte keeps the sizes off block boundaries.
                        const std::string bytes = Pattern(size + 1).replace(0, 1, 1, char(n));
                        const std::string error = Save(path, bytes);
                        const std::string now = ReadAll(path);
                        // Either outcome is accepted, since how much room a save needs depends on
                        // the file system. What is tested is that the message and the content
                        // agree.
                        if (error.empty()) {
                            EXPECT_TRUE(now == bytes) << "saved, but the file is not new";
                            current = bytes;
                        } else {
                            EXPECT_EQ(error, kWriteError);
                            EXPECT_TRUE(now == current) << "failed, and the file is not old";
                        }
                        EXPECT_EQ(Names(mount), names);
                    }
                }
                ::umount2(mount.c_str(), MNT_DETACH);
                // Frees the space before the next image is made. fs::remove() returns false and
                // doesn't throw where no such file exists.
                fs::remove(mount.string() + ".img");
            }
        }
    });
    if (!skipped.empty()) {
        GTEST_SKIP() << skipped;
    }
}

TEST(ReplaceFile, KeepsOwnerAndModeBits) {
    if (!IsRoot()) {
        GTEST_SKIP() << "setting other owners and set-user-ID bits needs root";
    }
    const struct {
        mode_t mode;
        uid_t owner;
    } cases[] = {
        {0640, 0}, {04755, 0}, {02755, 0}, {01644, 0}, {06750, kNobody},
    };
    for (const auto& c : cases) {
        // The mode appears in decimal here: 0640 is shown as 416.
        SCOPED_TRACE(std::to_string(c.mode) + " owned by " + std::to_string(c.owner));
        const TempDir dir;
        const fs::path path = dir / "list.txt";
        WriteAll(path, kOld);
        // The owner is set before the mode because chown() can clear the set-user-ID and
        // set-group-ID bits, which would spoil the 06750 case.
        ASSERT_EQ(::chown(path.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        const ino_t inode = StatOf(path).st_ino;

        ASSERT_EQ(Save(path, "new"), "");

        const struct stat st = StatOf(path);
        EXPECT_EQ(ReadAll(path), "new");
        EXPECT_NE(st.st_ino, inode) << "expected a rename";
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_gid, c.owner);
    }
}

TEST(ReplaceFile, CopiesExtendedAttributes) {
    const TempDir dir;
    const fs::path path = dir / "list.txt";
    WriteAll(path, kOld);
    const std::string acl = AclGranting(kNobody);
    // Either attribute being refused skips the test, as the file system under the temporary folder
    // may not support both.
    if (::setxattr(path.c_str(), "user.plc.note", "kept", 4, 0) != 0 ||
        ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
        GTEST_SKIP() << "extended attributes unsupported here: " << std::strerror(errno);
    }
    // The value read back from the kernel is the baseline, not the bytes built here, so a change
    // of form made when it was stored doesn't count as a difference.
    const std::string aclBefore = Xattr(path, "system.posix_acl_access");
    const ino_t inode = StatOf(path).st_ino;

    ASSERT_EQ(Save(path, "new"), "");

    EXPECT_EQ(ReadAll(path), "new");
    EXPECT_NE(StatOf(path).st_ino, inode) << "expected a rename";
    EXPECT_EQ(Xattr(path, "user.plc.note"), "kept");
    EXPECT_EQ(Xattr(path, "system.posix_acl_access"), aclBefore);
}

TEST(ReplaceFile, WritesIntoFifo) {
    const TempDir dir;
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // A reader that is there before the save opens the FIFO; poll() tells it
    // when the writer has come and gone.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // Far more than a pipe holds at once, so the save has to block and continue as the reader
    // drains it. The 1048586 bytes go in eleven writes: ten of 100000 and one of 48586.
    const std::string bytes = Pattern((1 << 20) + 10);
    std::string error = "not run";
    // Save() needs its own thread: in this one it would block on the full pipe and nobody would
    // read.
    std::thread writer([&] { error = Save(fifo, bytes, 100000); });
    std::string received;
    char buffer[65536];
    // Waits at most ten seconds for each event, so a writer that stalls ends the loop and the test
    // fails on the bytes received.
    for (pollfd p{reader, POLLIN, 0}; ::poll(&p, 1, 10000) > 0;) {
        const ssize_t n = ::read(reader, buffer, sizeof buffer);
        // Zero bytes means that the writer has closed its end. EAGAIN isn't an end, only a wake-up
        // with nothing to read, and the -1 it returns is counted as 0 bytes below.
        if (n == 0 || (n < 0 && errno != EAGAIN)) {
            break;
        }
        received.append(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    }
    writer.join();
    ::close(reader);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(received == bytes) << received.size() << " bytes received";
    EXPECT_TRUE(S_ISFIFO(StatOf(fifo).st_mode));
}

TEST(ReplaceFile, WritesIntoDevicesWithoutReplacingThem) {
    const struct {
        const char* device;
        std::string error;
    } cases[] = {{"/dev/full", kWriteError}, {"/dev/null", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        struct stat before {};
        // Some environments put an ordinary file at this path or have none; writing there would
        // prove nothing about devices.
        if (::stat(c.device, &before) != 0 || !S_ISCHR(before.st_mode)) {
            GTEST_SKIP() << c.device << " is not a device here";
        }
        const TempDir dir;
        const fs::path link = dir / "list.txt";
        fs::create_symlink(c.device, link);

        // Goes through a link in the test's own folder, so the folder check below also shows that
        // neither the link was replaced nor a temporary file left beside it.
        EXPECT_EQ(Save(link, "abc"), c.error);

        EXPECT_EQ(fs::read_symlink(link), c.device);
        const struct stat after = StatOf(c.device);
        EXPECT_TRUE(S_ISCHR(after.st_mode));
        // The same device number and the same inode together show that the node itself is
        // untouched, not replaced by a similar one.
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(Names(dir.path()), std::set<std::string>{"list.txt"});
    }
}

TEST(ReplaceFile, TakesNamesOfTheLongestLength) {
    std::string name;
    for (int i = 0; i < 85; ++i) {
        name += "\xE9\xA2\x91";  // 频, three bytes: 255 in all
    }
    // 255 bytes is the usual limit for one name, so a temporary name made by adding a suffix to
    // this one would be refused. Both the existing and the new file must be saved without that.
    for (const bool exists : {true, false}) {
        SCOPED_TRACE(exists ? "existing" : "new");
        const TempDir dir;
        if (exists) {
            WriteAll(dir / name, kOld);
        }
        EXPECT_EQ(Save(dir / name, "new"), "");
        EXPECT_EQ(ReadAll(dir / name), "new");
        EXPECT_EQ(Names(dir.path()), std::set<std::string>{name});
    }
}

// A file with another mounted over it cannot be renamed over.
TEST(ReplaceFile, WritesMountedFileInPlace) {
    if (!IsRoot()) {
        GTEST_SKIP() << "bind mounts need root";
    }
    const TempDir dir;
    const std::string skipped = RunInChild([&] {
        EnterPrivateMountNamespace();
        for (const bool otherFileSystem : {false, true}) {
            SCOPED_TRACE(otherFileSystem ? "from another file system" : "from the same one");
            const fs::path folder = dir / (otherFileSystem ? "other" : "same");
            fs::create_directories(folder / "source");
            if (otherFileSystem) {
                // Puts the source on a tmpfs, so the mounted file and its folder are on different
                // devices; in the other round they share one.
                MountTmpfs(folder / "source", "1m");
            }
            const fs::path target = folder / "list.txt";
            // The target must exist to serve as a mount point. After the bind mount, its path
            // shows the source's file.
            WriteAll(target, kOld);
            WriteAll(folder / "source/list.txt", kOld);
            BindMount(folder / "source/list.txt", target);
            const auto names = Names(folder);

            EXPECT_EQ(Save(target, "new"), "");

            EXPECT_EQ(ReadAll(target), "new");
            // The new content must appear at the source too, which proves that the mounted file
            // was written and not the one hidden beneath it.
            EXPECT_EQ(ReadAll(folder / "source/list.txt"), "new");
            EXPECT_EQ(Names(folder), names);
        }
    });
    if (!skipped.empty()) {
        GTEST_SKIP() << skipped;
    }
}

// Saves as an ordinary user (nobody) what root set up.
TEST(ReplaceFile, SavesAsAnotherUser) {
    if (!IsRoot()) {
        GTEST_SKIP() << "switching users needs root";
    }
    const struct {
        const char* name;
        mode_t folderMode;  // the folder is root's
        bool exists;
        uid_t owner;
        mode_t mode;
        // Whether the inode must change. False also covers the failing cases, where the old file
        // has to stay.
        bool renamed;
        std::string reason;  // why it fails, empty when it succeeds
    } cases[] = {
        // A new file would lose the owner.
        {"file of another user", 0777, true, 0, 0666, false, ""},
        {"folder that takes no new file", 0755, true, kNobody, 0644, false, ""},
        // Writing takes the bit away; the new file must get it back.
        {"own set-user-ID file", 0777, true, kNobody, 04755, true, ""},
        {"read-only file of another user", 0777, true, 0, 0644, false, "Permission denied"},
        // It could not be put back after a failure.
        {"write-only file of another user", 0777, true, 0, 0222, false, "Permission denied"},
        {"new file in a folder that takes none", 0755, false, 0, 0, false, "Permission denied"},
    };
    const TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir / c.name;
        fs::create_directory(folder);
        ::chmod(folder.c_str(), c.folderMode);
        const fs::path path = folder / "list.txt";
        ino_t inode = 0;
        bool hasXattr = false;
        if (c.exists) {
            WriteAll(path, kOld);
            // Ownership goes first, as changing it can clear the set-user-ID bit that one case
            // depends on.
            ASSERT_EQ(::chown(path.c_str(), c.owner, c.owner), 0);
            ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
            inode = StatOf(path).st_ino;
            // Extended attributes are optional here: where they can't be set, the check at the end
            // is left out and the case still runs.
            hasXattr = ::setxattr(path.c_str(), "user.plc.note", "kept", 4, 0) == 0;
        }
        const auto names = Names(folder);

        // Only the child gives up root. The parent keeps it, so it can inspect the file afterwards
        // whatever its mode and owner.
        const std::string skipped = RunInChild([&] {
            BecomeUser(kNobody, kNobody);
            EXPECT_EQ(Save(path, "new"), c.reason.empty() ? "" : CreateError(path, c.reason));
        });
        if (!skipped.empty()) {
            GTEST_SKIP() << skipped;
        }

        EXPECT_EQ(Names(folder), names);
        if (!c.exists) {
            continue;
        }
        const struct stat st = StatOf(path);
        // A refused save must leave the old bytes, and owner and mode are checked below in both
        // outcomes.
        EXPECT_EQ(ReadAll(path), c.reason.empty() ? "new" : kOld);
        EXPECT_EQ(st.st_ino != inode, c.renamed);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        if (hasXattr) {
            EXPECT_EQ(Xattr(path, "user.plc.note"), "kept");
        }
    }
}

}  // namespace

namespace {

// Reads just the start of a file, cheap enough to call in a tight loop while a save runs. The
// result is cut to what was read, so it is shorter for a short file and empty for one that can't
// be opened.
std::string Head(const fs::path& path, std::size_t size = 64) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// Two large contents whose every part tells which one it came from.
const std::string& OldBig() {
    static const std::string bytes(24 << 20, 'o');
    return bytes;
}
const std::string& NewBig() {
    // Larger than the 24 MiB old content, so a save also has to grow the file. It begins with byte
    // 0 where the old one has 'o', so the first bytes overwritten show in Head().
    static const std::string bytes = Pattern(40 << 20);
    return bytes;
}

enum class KillWhen {
    kWriting,      // soon after the save starts
    kFileChanges,  // as soon as the file's own first bytes change
};

// The write end of the pipe. It is set in the forked child only and stays -1 in the parent.
int readyFd = -1;

// Tells the parent of KillPartWay() that the moment to watch has come.
void SignalReady() {
    if (::write(readyFd, "r", 1) != 1) {
        ::_exit(3);
    }
}

// Runs `save` in a child and kills it with SIGKILL part-way, counting from
// its SignalReady().
void KillPartWay(const std::function<void()>& save, KillWhen when, const fs::path& watched) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // Buffered output would otherwise be copied into the child and could be printed twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(ready[0]);
        readyFd = ready[1];
        save();
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte;
    // Blocks until the child signals. The parent has closed its own write end, so a child that
    // dies first gives end of file, and the assertion fails instead of waiting forever.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    if (when == KillWhen::kWriting) {
        ::usleep(5000);
    } else {
        const std::string before = Head(watched);
        int status;
        // Spins without sleeping to catch the change early. It also stops once the child has
        // ended, in case the change came too quickly to be seen.
        while (Head(watched) == before && ::waitpid(pid, &status, WNOHANG) == 0) {
        }
    }
    ::kill(pid, SIGKILL);
    int status;
    ::waitpid(pid, &status, 0);
}

// Whatever moment ends a save: the file is old or new whole, or the old
// bytes are in the named backup; no temporary file is ever left. As root, on
// copy-on-write file systems too, with a shared folder of the test's own.
TEST(ReplaceFile, KilledSaveLeavesOldOrNewBytesOrANamedBackup) {
    const struct {
        const char* name;
        bool hardLinked;
        bool asOtherUser;  // in a folder that takes no new file
        KillWhen when;
    } cases[] = {
        {"renamed, killed while writing", false, false, KillWhen::kWriting},
        {"in place, killed while writing", true, false, KillWhen::kWriting},
        {"in place, killed while overwriting", true, false, KillWhen::kFileChanges},
        {"in place in a closed folder, killed while overwriting", false, true,
         KillWhen::kFileChanges},
    };
    NewBig();  // made once, before the children start
    const auto killSaves = [&](const fs::path& root) {
        for (const auto& c : cases) {
            SCOPED_TRACE(root.string() + ": " + c.name);
            // Changing owner and user needs root, so without it this case is passed over and the
            // others still run.
            if (c.asOtherUser && !IsRoot()) {
                continue;
            }
            const TempDir dir(root);
            const std::string leaf = "list.dpl";
            const fs::path path = dir / leaf;
            WriteAll(path, OldBig());
            if (c.hardLinked) {
                fs::create_hard_link(path, dir / "link.dpl");
            }
            if (c.asOtherUser) {
                // The user owns the file and may write it, but the folder stays root's and takes
                // no new file from them, which forces a save in place.
                ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
                ::chmod(dir.path().c_str(), 0755);
            }
            const auto names = Names(dir.path());
            // A backup belongs beside the file. Where the folder takes no new file, it is expected
            // in /var/tmp instead.
            const fs::path backup =
                (c.asOtherUser ? fs::path("/var/tmp") : dir.path()) / (leaf + ".plc-backup");

            KillPartWay(
                [&] {
                    if (c.asOtherUser && ::setresuid(kNobody, kNobody, kNobody) != 0) {
                        ::_exit(1);
                    }
                    ReplaceFile file(path);
                    // Signalling before Write() times the kill from the start of the data.
                    // Signalling after it makes the parent take its first look at the file just
                    // before Commit(), where the file itself begins to change.
                    if (c.when == KillWhen::kWriting) {
                        SignalReady();
                    }
                    file.Write(NewBig());
                    if (c.when == KillWhen::kFileChanges) {
                        SignalReady();
                    }
                    file.Commit();
                },
                c.when, path);

            const std::string now = ReadAll(path);
            // Mixed content is allowed on one condition: the backup exists and holds the complete
            // old bytes.
            if (now != OldBig() && now != NewBig()) {
                ASSERT_TRUE(fs::exists(backup)) << "the file is mixed and no backup is left";
                EXPECT_TRUE(ReadAll(backup) == OldBig());
            }
            auto left = Names(dir.path());
            // A backup is a permitted leftover, so its name is dropped before the comparison; this
            // does nothing when there is none in the folder.
            left.erase(backup.filename().string());
            EXPECT_EQ(left, names) << "a temporary file left behind";
            // The next save or open is told, and can put the old bytes back.
            if (fs::exists(backup)) {
                // Restoring must both bring the old bytes back and remove the backup, so that
                // later saves no longer report it.
                EXPECT_EQ(platform::LeftBackups(path), std::vector<fs::path>{backup});
                platform::RestoreBackup(backup, path);
                EXPECT_TRUE(ReadAll(path) == OldBig());
                EXPECT_FALSE(fs::exists(backup));
            } else {
                EXPECT_TRUE(platform::LeftBackups(path).empty());
            }
        }
    };
    if (!IsRoot()) {
        killSaves(fs::temp_directory_path());
        return;
    }
    const TempDir images;
    ::chmod(images.path().c_str(), 0755);  // for the other user's saves
    const std::string skipped = RunInChild([&] {
        EnterPrivateMountNamespace();
        // Covers the system's /var/tmp inside this namespace, so backups from the closed-folder
        // case land in an empty folder of the test's own.
        MountTmpfs("/var/tmp", "256m");
        killSaves(fs::temp_directory_path());
        for (const char* kind : {"xfs", "btrfs"}) {
            const fs::path mount = images / kind;
            fs::create_directory(mount);
            MountFileSystem(kind, mount.string() + ".img", mount, "512M");
            killSaves(mount);
        }
    });
    if (!skipped.empty()) {
        GTEST_SKIP() << skipped;
    }
}

// Backups in the shared folder count as a file's only when made for it.
TEST(ReplaceFile, LeftBackupsAreTheFilesOwn) {
    if (!IsRoot()) {
        GTEST_SKIP() << "a shared folder of the test's own needs root";
    }
    const TempDir dir;
    const std::string skipped = RunInChild([&] {
        EnterPrivateMountNamespace();
        MountTmpfs("/var/tmp", "16m");
        const fs::path path = dir / "list.dpl";
        WriteAll(path, kOld);
        // Beside the file, the name alone is enough: this backup has no tag and is still expected
        // in the result.
        WriteAll(dir / "list.dpl.plc-backup-3", kOld);
        const auto tagged = [](const char* backup, const std::string& owner) {
            WriteAll(backup, kOld);
            // The tag records the full path of the file a backup was made for, because files of
            // the same name from many folders can meet in the shared folder.
            if (::setxattr(backup, "user.plc.backup-of", owner.data(), owner.size(), 0) != 0) {
                SkipChild("no extended attributes on a tmpfs here");
            }
        };
        // Three candidates in the shared folder: one tagged for a file of the same name elsewhere,
        // one tagged for this file and one without a tag. Only the second may be reported.
        tagged("/var/tmp/list.dpl.plc-backup", "/elsewhere/list.dpl");
        tagged("/var/tmp/list.dpl.plc-backup-1", path.string());
        WriteAll("/var/tmp/list.dpl.plc-backup-2", kOld);
        // Compares vectors, so the order counts too: the file's own folder comes before the shared
        // one.
        EXPECT_EQ(platform::LeftBackups(path),
                  (std::vector<fs::path>{dir / "list.dpl.plc-backup-3",
                                         "/var/tmp/list.dpl.plc-backup-1"}));
    });
    if (!skipped.empty()) {
        GTEST_SKIP() << skipped;
    }
}

// A save in place cancelled before the file changes leaves it whole and no
// backup; once the file's bytes have begun to change, a cancel is refused and
// the save ends with the new content.
TEST(ReplaceFile, CancelledInPlaceSaveStopsOnlyBeforeTheFileChanges) {
    {
        const TempDir dir;
        const fs::path path = dir / "list.dpl";
        WriteAll(path, OldBig());
        fs::create_hard_link(path, dir / "link.dpl");
        const auto names = Names(dir.path());
        platform::CancelToken cancel;
        ReplaceFile file(path, &cancel);
        file.Write(NewBig());
        // A result of true means that the cancel was accepted in time; Commit() must then throw
        // instead of finishing.
        EXPECT_TRUE(cancel.Cancel());
        EXPECT_THROW(file.Commit(), platform::CancelledError);
        // `file` is still alive here, so Commit() itself must have cleaned up before throwing and
        // not left it to the destructor.
        EXPECT_TRUE(ReadAll(path) == OldBig());
        EXPECT_EQ(Names(dir.path()), names) << "a backup or temporary file left behind";
    }
    // Catching a save in the middle is a matter of timing, so up to ten fresh files are tried and
    // the first one caught decides.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const TempDir dir;
        const fs::path path = dir / "list.dpl";
        WriteAll(path, OldBig());
        fs::create_hard_link(path, dir / "link.dpl");
        const auto names = Names(dir.path());
        platform::CancelToken cancel;
        std::atomic<bool> committing = false;
        bool caught = false;
        bool refused = false;
        std::thread watcher([&] {
            while (!committing) {
            }
            const std::string before = Head(path);
            // Leaves the loop when the first bytes change or when the save is over, so the watcher
            // can't spin forever.
            while (committing && Head(path) == before) {
            }
            // Still true only if the change was seen while the save was running. If Commit() had
            // already returned, the attempt proves nothing and another follows.
            caught = committing;
            refused = !cancel.Cancel();
        });
        {
            ReplaceFile file(path, &cancel);
            file.Write(NewBig());
            committing = true;
            file.Commit();
        }
        committing = false;
        // `caught` and `refused` are plain variables written by the watcher; joining it first is
        // what makes reading them here valid.
        watcher.join();
        if (caught) {
            EXPECT_TRUE(refused);
            EXPECT_TRUE(ReadAll(path) == NewBig());
            EXPECT_EQ(Names(dir.path()), names) << "a backup or temporary file left behind";
            return;
        }
    }
    // No attempt was caught part-way, so the refusal wasn't observed; a skip says so where a pass
    // would mislead.
    GTEST_SKIP() << "every save ended before its file could be seen changing";
}

// A cancel before a save renames its new file over the old one leaves the
// old one; after it, the cancel is refused.
TEST(ReplaceFile, CancelRacesTheRename) {
    const TempDir dir;
    const fs::path path = dir / "list.dpl";
    WriteAll(path, kOld);
    const auto names = Names(dir.path());
    {
        platform::CancelToken cancel;
        ReplaceFile file(path, &cancel);
        file.Write("new");
        EXPECT_TRUE(cancel.Cancel());
        // The block ends right after this, so the checks that follow see the folder once the
        // cancelled save has been destroyed.
        EXPECT_THROW(file.Commit(), platform::CancelledError);
    }
    EXPECT_EQ(ReadAll(path), kOld);
    EXPECT_EQ(Names(dir.path()), names);
    platform::CancelToken cancel;
    ReplaceFile file(path, &cancel);
    file.Write("new");
    file.Commit();
    // Once the rename is done the token must say so, and a late cancel must return false without
    // undoing anything.
    EXPECT_TRUE(cancel.PastPointOfNoReturn());
    EXPECT_FALSE(cancel.Cancel());
    EXPECT_EQ(ReadAll(path), "new");
}

// Two saves of one hard-linked file at once follow one another.
TEST(ReplaceFile, SimultaneousInPlaceSavesDoNotMix) {
    const TempDir dir;
    const fs::path path = dir / "list.dpl";
    WriteAll(path, OldBig());
    fs::create_hard_link(path, dir / "link.dpl");
    const auto names = Names(dir.path());
    // The same length as the other content, so a mixture can't be recognised by size and has to
    // show in the bytes. Calling NewBig() here also builds it before the threads start.
    const std::string other(NewBig().size(), 'x');
    // Each thread writes its own element, and both are read after the joins, so no lock is needed.
    std::string errors[2];
    std::thread first([&] { errors[0] = Save(path, NewBig()); });
    std::thread second([&] { errors[1] = Save(path, other); });
    first.join();
    second.join();
    EXPECT_EQ(errors[0], "");
    EXPECT_EQ(errors[1], "");
    const std::string now = ReadAll(path);
    // Either save may come last, so both contents are accepted, but only whole.
    EXPECT_TRUE(now == NewBig() || now == other) << "the two saves are mixed";
    EXPECT_EQ(Names(dir.path()), names);
}

}  // namespace
