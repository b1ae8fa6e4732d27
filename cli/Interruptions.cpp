/*
 * Routes a caught signal to a cancel token through lock-free atomics, as a handler may interrupt
 * any thread.
 */
#include "cli/Interruptions.h"

#include <atomic>

namespace cli {
namespace {

platform::CancelToken gInterruption;
std::atomic<int> gCaughtSignal{0};
std::atomic<platform::CancelToken*> gDiverted{nullptr};

}  // namespace

DivertedInterruption::DivertedInterruption(platform::CancelToken& token) noexcept {
    // Stored before the check below, so a signal arriving in between is seen by one side or the
    // other.
    gDiverted.store(&token);
    // A signal that came before still stops the work at once.
    if (gCaughtSignal.load() != 0) {
        token.Cancel();
    }
}

DivertedInterruption::~DivertedInterruption() {
    gDiverted.store(nullptr);
}

void NoteInterruption(int signal) noexcept {
    int none = 0;
    // Succeeds only while 0 is stored: after 2, a 15 leaves 2 in place and skips the diversion.
    const bool first = gCaughtSignal.compare_exchange_strong(none, signal);
    if (platform::CancelToken* diverted = gDiverted.load(); first && diverted != nullptr) {
        diverted->Cancel();
        return;
    }
    gInterruption.Cancel();
}

const platform::CancelToken& Interruption() noexcept {
    return gInterruption;
}

int CaughtSignal() noexcept {
    return gCaughtSignal.load();
}

}  // namespace cli
