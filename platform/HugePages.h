#pragma once

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace platform {

// A list of a million channels means buffers of hundreds of megabytes, and
// faulting them in page by page can cost more than the conversion itself.
// glibc backs large allocations with transparent huge pages when its tunable
// asks for it, but reads tunables only at start: so set it and start the
// program afresh, once. On failure the program simply goes on as it is.
inline void RestartWithHugePages(char** argv) {
    const char* const current = std::getenv("GLIBC_TUNABLES");
    const std::string tunables = current != nullptr ? current : "";
    if (tunables.find("glibc.malloc.hugetlb") != std::string::npos) {
        return;
    }
    const std::string wanted =
        tunables.empty() ? "glibc.malloc.hugetlb=1" : tunables + ":glibc.malloc.hugetlb=1";
    if (setenv("GLIBC_TUNABLES", wanted.c_str(), 1) != 0) {
        return;
    }
    execv("/proc/self/exe", argv);
    if (current != nullptr) {
        setenv("GLIBC_TUNABLES", current, 1);
    } else {
        unsetenv("GLIBC_TUNABLES");
    }
}

}  // namespace platform
