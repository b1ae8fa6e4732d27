#pragma once

#include "platform/Cancel.h"

namespace cli {

// Makes SIGINT, SIGTERM and SIGHUP (on Windows Ctrl+C, Ctrl+Break and the
// console's closing) cancel Interruption() instead of ending
// the process at once, so that what the program made is removed or put back
// first; a signal the program was started ignoring stays ignored. SIGXFSZ is
// ignored, so a write past the file size limit fails with EFBIG.
void CatchInterruptions();

// What the handlers do: keeps the first signal and cancels Interruption().
// Safe in a signal handler.
void NoteInterruption(int signal) noexcept;

// While one lives, the first of those signals cancels `token` instead of
// Interruption(): work that may end early (the link check) stops, and what
// it did is still written. The signal is kept, so the program still ends by
// it, and a second one cancels Interruption() as ever.
class DivertedInterruption {
  public:
    explicit DivertedInterruption(platform::CancelToken& token) noexcept;
    ~DivertedInterruption();
    DivertedInterruption(const DivertedInterruption&) = delete;
    DivertedInterruption& operator=(const DivertedInterruption&) = delete;
};

// Cancelled by the first of those signals.
const platform::CancelToken& Interruption() noexcept;

// The signal that cancelled Interruption(), 0 while none has.
int CaughtSignal() noexcept;

// Ends the process by the caught signal's default action, so that the
// parent sees the signal (on Windows, by the exit status a Ctrl+C gives).
[[noreturn]] void DieOfCaughtSignal();

}  // namespace cli
