/*
 * Replaces the program's global operator new and delete so that each request passes through Note()
 * before malloc() serves it. While a LargeAllocations object lives, Note() counts big requests by
 * thread and, between hold() and release(), blocks those from threads other than the window's. The
 * state is global because the operators have no object to reach it through, which is why two
 * watchers at once would disturb each other.
 */
#include "LargeAllocations.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

namespace {

// Initialized at compile time, so blocks taken before main() already find it false.
std::atomic<bool> watching{false};
std::thread::id windowThread;
std::atomic<int> onWindow{0};
std::atomic<int> offWindow{0};
std::atomic<std::size_t> largestOnWindow{0};

// Guards `held`; the condition variable waits on it.
std::mutex holdMutex;
std::condition_variable holdEnded;
bool held = false;
std::atomic<int> waiting{0};

void Note(std::size_t size) {
    // The limit itself counts: 1048576 bytes are noted, 1048575 are not.
    if (size < LargeAllocations::kLarge || !watching.load()) {
        return;
    }
    if (std::this_thread::get_id() == windowThread) {
        ++onWindow;
        std::size_t largest = largestOnWindow.load();
        // A failed exchange reloads `largest`, so the loop ends once the stored value is at least
        // `size`.
        while (size > largest && !largestOnWindow.compare_exchange_weak(largest, size)) {
        }
        // Leaves before the hold, so the window's thread stays free to call release().
        return;
    }
    ++offWindow;
    std::unique_lock lock(holdMutex);
    ++waiting;
    // Returns at once when nothing is held; otherwise it gives up the mutex while asleep, so that
    // release() can take it.
    holdEnded.wait(lock, [] { return !held; });
    --waiting;
}

void* Allocate(std::size_t size) {
    Note(size);
    // malloc(0) may return null, which would be mistaken for running out of memory.
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

}  // namespace

LargeAllocations::LargeAllocations() {
    windowThread = std::this_thread::get_id();
    onWindow = 0;
    offWindow = 0;
    largestOnWindow = 0;
    // Set last, so that a thread that sees it true also sees the new thread id and the cleared
    // counts.
    watching = true;
}

LargeAllocations::~LargeAllocations() {
    // A thread still blocked here would otherwise never wake.
    release();
    watching = false;
}

int LargeAllocations::onWindowThread() const {
    return onWindow.load();
}

int LargeAllocations::offWindowThread() const {
    return offWindow.load();
}

std::size_t LargeAllocations::largestOnWindowThread() const {
    return largestOnWindow.load();
}

void LargeAllocations::hold() {
    const std::lock_guard lock(holdMutex);
    held = true;
}

void LargeAllocations::release() {
    {
        // Changing the flag under the mutex keeps a waiter from missing the wake-up between its
        // test of `held` and falling asleep.
        const std::lock_guard lock(holdMutex);
        held = false;
    }
    holdEnded.notify_all();
}

bool LargeAllocations::holding() const {
    return waiting.load() > 0;
}

// Every form of the plain operators, so that under the sanitizers no block
// is taken by one allocator and given back to another.
void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // An exception leaving a noexcept function would end the program, so failure becomes null.
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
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
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
