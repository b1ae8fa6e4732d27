#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace platform {
class CancelToken;
}

namespace ui {

// Runs `work` on a worker thread while the window keeps painting. User input
// waits and the owner's panes take no edit; after about half a second a busy
// indicator with a Cancel button comes up over `owner`, and quick work never
// shows it. Returns true when the work finished; false when the user
// cancelled, the work then having stopped at one of its checks of the token
// (CancelledError) or run to its end. Rethrows the work's own exception here,
// on the window's thread. The work must not touch widgets.
bool runLongTask(QWidget* owner, const QString& label,
                 const std::function<void(const platform::CancelToken&)>& work);

// Whether a runLongTask() is waiting further down the window thread's stack:
// events that reach the window meanwhile must not change the panes.
bool longTaskRunning();

}  // namespace ui
