// The window's large lists live in blocks of hundreds of megabytes, most of
// them allocated with operator new inside the editor, where no call of ours
// can advise them before they are first written. The program's own operator
// new asks huge pages for such blocks from their first touch (what malloc
// gives directly, as Qt's containers take it, is not seen here; the panes
// advise their own buffers), and faults in on several threads a block it is
// told is written whole at once. It is the program's policy, so only the
// window's program and its benchmarks link it.
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/HugePages.h"

namespace {

// Below this a second thread costs more than it saves.
constexpr std::size_t kFaultInParallel = std::size_t{32} << 20;
constexpr unsigned kMostFaultThreads = 8;

// On a virtual machine whose host backs memory only when it is first
// touched, a huge page can take milliseconds to fault in; faults on
// different threads are served side by side. Each thread takes whole huge
// pages. Where the system cannot populate ahead, the block's first writes
// fault it in as before.
void FaultIn(void* block, std::size_t size) noexcept {
#ifdef MADV_POPULATE_WRITE
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto begin = (reinterpret_cast<std::uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + size) & ~(kHugePage - 1);
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1U, kMostFaultThreads);
    const std::uintptr_t slice = ((end - begin) / threads + kHugePage - 1) & ~(kHugePage - 1);
    const auto populate = [](std::uintptr_t from, std::uintptr_t to) {
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
    };
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(threads);
        for (std::uintptr_t from = begin + slice; from < end; from += slice) {
            helpers.emplace_back(populate, from, std::min(end, from + slice));
        }
    } catch (const std::exception&) {
        // Fewer helpers: the rest is faulted in by its first writes.
    }
    populate(begin, std::min(end, begin + slice));
    for (std::thread& helper : helpers) {
        helper.join();
    }
#else
    (void)block;
    (void)size;
#endif
}

void* Allocate(std::size_t size) noexcept {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) {
        platform::AdviseHugePages(block, size);  // only large blocks are advised
        if (size >= kFaultInParallel && size == platform::FilledWhole::Announced()) {
            FaultIn(block, size);
        }
    }
    return block;
}

}  // namespace

void* operator new(std::size_t size) {
    for (;;) {
        if (void* block = Allocate(size)) {
            return block;
        }
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

void* operator new[](std::size_t size) {
    return ::operator new(size);
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete[](void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
