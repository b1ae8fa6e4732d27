#pragma once

#include <windows.h>

#include <string_view>

#include "ui/commands/LongTask.h"

namespace winui {

// commands::RunLongTask() over `owner`: the window keeps painting while user
// input waits in the queue; the busy indicator holds `owner` disabled while
// it shows. The work must not touch windows.
bool RunLongTask(HWND owner, std::u16string_view label, const commands::LongWork& work,
                 const commands::LongTaskProgress* progress = nullptr);

}  // namespace winui
