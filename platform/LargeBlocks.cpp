// The window's large lists live in blocks of hundreds of megabytes, most of
// them allocated inside the editor where no call of ours can advise them
// before they are first written. Replacing the program's operator new gives
// every large block huge pages from its first touch; small ones are as before.
#include <cstdlib>
#include <new>

#include "platform/HugePages.h"

namespace {

constexpr std::size_t kLargeBlock = std::size_t{8} << 20;

void* Allocate(std::size_t size) noexcept {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr && size >= kLargeBlock) {
        platform::AdviseHugePages(block, size);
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
