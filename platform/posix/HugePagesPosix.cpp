/*
 * Advises the kernel to back a large buffer with huge pages; a refusal is ignored.
 */
#include <sys/mman.h>

#include <cstdint>

#include "platform/HugePages.h"

namespace platform {

void AdviseHugePages(const void* data, std::size_t bytes) noexcept {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    if (bytes < 2 * kHugePage) {
        return;
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // Start rounds up and end down, staying inside the buffer: 3 to 9 MiB gives 4 to 8 MiB.
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
    if (last > first) {
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
}

}  // namespace platform
