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
// shows it. Cancel asks the work to stop; the indicator stays until it has
// ended. Returns false when the work stopped at a cancel (CancelledError),
// true when it ran to its end, after a Cancel too: one that came after its
// last check or past its point of no return. Rethrows the work's own
// exception here, on the window's thread. The work must not touch widgets.
bool runLongTask(QWidget* owner, const QString& label,
                 const std::function<void(const platform::CancelToken&)>& work);

// Whether a runLongTask() is waiting further down the window thread's stack:
// events that reach the window meanwhile must not change the panes.
bool longTaskRunning();

}  // namespace ui
