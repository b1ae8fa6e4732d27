#pragma once

#include <windows.h>

#include <string_view>

#include "ui/commands/Commands.h"

namespace winui {

// Runs `work` on a worker thread while the window keeps painting. User input
// waits in the queue; after about half a second a busy indicator with a
// Cancel button comes up over `owner`, which it holds modal, and quick work
// never shows it. Cancel asks the work to stop; the indicator stays until it
// has ended. False when the work stopped at a cancel, true when it ran to its
// end, after a Cancel too. The work's own exception is rethrown here. The
// work must not touch windows.
bool RunLongTask(HWND owner, std::u16string_view label, const commands::LongWork& work);

// Whether a RunLongTask() is waiting further down the window thread's stack:
// messages that reach the window meanwhile must not change the panes.
bool LongTaskRunning();

}  // namespace winui
