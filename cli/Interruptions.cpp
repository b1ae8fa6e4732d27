/*
 * Records the first signal in a process-wide atomic, then cancels the shared token, so that the
 * number is already stored when cancellation shows.
 */
#include "cli/Interruptions.h"

#include <atomic>

namespace cli {
namespace {

platform::CancelToken gInterruption;
std::atomic<int> gCaughtSignal{0};

}  // namespace

void NoteInterruption(int signal) noexcept {
    int none = 0;
    gCaughtSignal.compare_exchange_strong(none, signal);
    gInterruption.Cancel();
}

const platform::CancelToken& Interruption() noexcept {
    return gInterruption;
}

int CaughtSignal() noexcept {
    return gCaughtSignal.load();
}

}  // namespace cli
