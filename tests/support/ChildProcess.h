#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string>

// Runs part of a test in a forked child, for what must not outlive it or leak
// into the rest of the run: a private mount namespace, a dropped user. The
// child's assertions print as usual and fail the test through its exit status.

namespace child_process_detail {
inline int skipPipe = -1;
}

// Ends the child, skipping the test in the parent with `reason`.
[[noreturn]] inline void SkipChild(const std::string& reason) {
    if (::write(child_process_detail::skipPipe, reason.data(), reason.size()) < 0) {
        std::perror("skip reason");
    }
    std::fflush(nullptr);
    ::_exit(77);
}

// Returns why the child skipped, empty when it ran.
inline std::string RunInChild(const std::function<void()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return {};
    }
    if (pid == 0) {
        ::close(fds[0]);
        child_process_detail::skipPipe = fds[1];
        int status = 0;
        try {
            body();
            status = ::testing::Test::HasFailure() ? 1 : 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child: uncaught exception: %s\n", e.what());
            status = 2;
        }
        std::fflush(nullptr);
        ::_exit(status);
    }
    ::close(fds[1]);
    std::string reason;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        reason.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        return reason.empty() ? "skipped in the child" : reason;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the child failed (its messages are above), status " << status;
    return {};
}

// Makes the calling (child) process the given user, without root's groups.
inline void BecomeUser(uid_t uid, gid_t gid) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
        ::setresuid(uid, uid, uid) != 0) {
        SkipChild(std::string("cannot change user: ") + std::strerror(errno));
    }
}
