#pragma once

#include <windows.h>

#include <string_view>

#include "commands/Commands.h"

namespace winui {

// Runs `work` on a worker thread while the window keeps painting. User input
// waits in the queue; after about half a second a busy indicator with a
// Cancel button comes up over `owner`, which it holds modal, and quick work
// never shows it. True when the work finished; false when the user
// cancelled. The work's own exception is rethrown here. The work must not
// touch windows.
bool RunLongTask(HWND owner, std::u16string_view label, const commands::LongWork& work);

// Whether a RunLongTask() is waiting further down the window thread's stack:
// messages that reach the window meanwhile must not change the panes.
bool LongTaskRunning();

}  // namespace winui
