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

// A btrfs of `size` bytes, made in the image file `image` and loop-mounted on
// `dir`: a copy-on-write file system, where even an overwrite needs new room.
inline void MountBtrfs(const std::string& image, const std::string& dir, const std::string& size) {
    const std::string make = "truncate -s " + size + " '" + image + "' && mkfs.btrfs -q --mixed '" +
                             image + "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) {
        SkipChild("cannot make a btrfs (is btrfs-progs installed?)");
    }
    const std::string mount = "mount -o loop '" + image + "' '" + dir + "' 2>/dev/null";
    if (std::system(mount.c_str()) != 0) {
        SkipChild("cannot loop-mount a btrfs here");
    }
}
