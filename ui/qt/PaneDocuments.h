#pragma once

#include <Qsci/qsciscintillabase.h>

#include <cstddef>
#include <mutex>

class ILoader;

namespace ui {

// Makes the documents of a pane's new texts, on any thread. This version of
// the editor resets the line map of the view that makes a loader: a pane that
// made one and then kept its own text (the same file opened again, a
// cancelled or failed command) drew one line and ignored clicks, typing and
// the wheel. A hidden editor of the pane's own makes them instead; nothing
// shows it or reads its view, and making a loader touches nothing else of it.
class PaneDocuments {
  public:
    // A loader with room for `room` bytes; nothing when there is no memory.
    ILoader* newLoader(std::size_t room);

  private:
    std::mutex mutex_;
    QsciScintillaBase maker_;
};

}  // namespace ui
