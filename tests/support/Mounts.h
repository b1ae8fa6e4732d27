#pragma once

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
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
