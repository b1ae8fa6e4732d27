#pragma once

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/ChildProcess.h"

// Mounts for tests that need a file system of their own. Call them in a
// child (RunInChild): the mounts vanish with its namespace. Each skips the
// test where the system does not allow it.

inline void EnterPrivateMountNamespace() {
    if (::unshare(CLONE_NEWNS) != 0) {
        SkipChild(std::string("no mount namespace of our own: ") + std::strerror(errno));
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        SkipChild(std::string("cannot make mounts private: ") + std::strerror(errno));
    }
}

// A tmpfs of `size` (mount option syntax, e.g. "64k") on the directory `dir`.
inline void MountTmpfs(const std::string& dir, const std::string& size) {
    const std::string options = "size=" + size;
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        SkipChild("cannot mount a tmpfs: " + std::string(std::strerror(errno)));
    }
}

// Mounts `from` (a file or a directory) over `onto`.
inline void BindMount(const std::string& from, const std::string& onto) {
    if (::mount(from.c_str(), onto.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        SkipChild("cannot bind-mount: " + std::string(std::strerror(errno)));
    }
}

// A file system of `kind` ("tmpfs", "ext4", "xfs", "btrfs", or "btrfs-mixed":
// data and metadata in one pool, as on small btrfs volumes) on `dir`, made in
// the image file `image` when it needs one, of `size` ("512M") or else small.
inline void MountFileSystem(const std::string& kind, const std::string& image,
                            const std::string& dir, const std::string& size = {}) {
    if (kind == "tmpfs") {
        MountTmpfs(dir, size.empty() ? "64m" : size);
        return;
    }
    struct Maker {
        const char* kind;
        const char* size;
        const char* command;
    };
    static const Maker kMakers[] = {
        {"ext4", "64M", "mkfs.ext4 -q -F"},
        {"xfs", "320M", "mkfs.xfs -q -f"},  // xfs takes nothing smaller
        {"btrfs", "128M", "mkfs.btrfs -q -f"},
        {"btrfs-mixed", "48M", "mkfs.btrfs -q -f --mixed"},
    };
    for (const Maker& m : kMakers) {
        if (kind != m.kind) {
            continue;
        }
        const std::string make = "truncate -s " + (size.empty() ? std::string(m.size) : size) +
                                 " '" + image + "' && " + m.command + " '" + image +
                                 "' >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) {
            SkipChild("cannot make a " + kind + " file system (are its tools installed?)");
        }
        const std::string mount = "mount -o loop '" + image + "' '" + dir + "' 2>/dev/null";
        if (std::system(mount.c_str()) != 0) {
            SkipChild("cannot loop-mount a " + kind + " file system here");
        }
        return;
    }
    SkipChild("no such file system kind: " + kind);
}
