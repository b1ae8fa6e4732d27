#pragma once

#include <string_view>

#include "ui/commands/LongTask.h"

class QWidget;

namespace ui {

// commands::RunLongTask() over `owner`: the window keeps painting while user
// input waits and the owner's panes take no edit; the busy indicator is a
// window-modal progress box. The work must not touch widgets.
bool runLongTask(QWidget* owner, std::u16string_view label, const commands::LongWork& work,
                 const commands::LongTaskProgress* progress = nullptr);

}  // namespace ui
