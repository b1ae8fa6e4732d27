// The window's large lists live in blocks of hundreds of megabytes, most of
// them allocated with operator new inside the editor, where no call of ours
// can advise them before they are first written. The program's own operator
// new asks huge pages for such blocks from their first touch (what malloc
// gives directly, as Qt's containers take it, is not seen here; the panes
// advise their own buffers). It is the program's policy, so only the
// window's program and its benchmarks link it.
#include <cstdlib>
#include <new>

#include "platform/HugePages.h"

namespace {

void* Allocate(std::size_t size) noexcept {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) {
        platform::AdviseHugePages(block, size);  // only large blocks are advised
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
