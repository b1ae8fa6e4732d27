/*
 * Defines fsync() and rename() for the test program, so that a call passes through HoldAt before
 * it goes on to the next definition. One mutex guards the chosen step, the window's thread id and
 * the held flag. A thread held at the step sleeps on the condition variable until release() clears
 * the step.
 */
#include "HeldSave.h"

#include <dlfcn.h>
#include <stdio.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace {

std::mutex mutex;
std::condition_variable released;
std::optional<HeldSave::At> heldAt;
std::thread::id windowThread;
bool threadHeld = false;

void HoldAt(HeldSave::At at) {
    std::unique_lock lock(mutex);
    if (heldAt != at || std::this_thread::get_id() == windowThread) {
        return;
    }
    threadHeld = true;
    released.wait(lock, [at] { return heldAt != at; });
    threadHeld = false;
}

template <typename Function>
Function* Next(const char* name) {
    // RTLD_NEXT looks past this program's own definition; calling fsync() or rename() by name here
    // would come straight back.
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

int fsync(int fd) {
    HoldAt(HeldSave::At::kSync);
    static auto* const next = Next<int(int)>("fsync");
    return next(fd);
}

int rename(const char* from, const char* to) noexcept {
    HoldAt(HeldSave::At::kRename);
    static auto* const next = Next<int(const char*, const char*)>("rename");
    return next(from, to);
}

HeldSave::HeldSave(At at) {
    const std::lock_guard lock(mutex);
    windowThread = std::this_thread::get_id();
    heldAt = at;
}

HeldSave::~HeldSave() {
    release();
}

bool HeldSave::holding() const {
    const std::lock_guard lock(mutex);
    return threadHeld;
}

void HeldSave::release() {
    {
        const std::lock_guard lock(mutex);
        heldAt.reset();
    }
    released.notify_all();
}
