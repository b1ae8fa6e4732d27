#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace platform {

// A list of a million channels means buffers of hundreds of megabytes, and on
// many machines faulting them in 4 KiB at a time costs more than the work
// done in them. Asks for transparent huge pages on the whole 2 MiB pages
// inside a large buffer, before it is first written. Only advice: where the
// system declines, nothing changes.
inline void AdviseHugePages(const void* data, std::size_t bytes) noexcept {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    if (bytes < 2 * kHugePage) {
        return;
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
    if (last > first) {
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
}

template <typename String>
void ReserveOnHugePages(String& text, std::size_t size) {
    text.reserve(size);
    AdviseHugePages(text.data(), text.capacity() * sizeof(text[0]));
}

}  // namespace platform
