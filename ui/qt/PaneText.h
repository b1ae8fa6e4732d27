#pragma once

#include <QByteArrayView>

#include <cstddef>
#include <memory>
#include <string_view>

#include "ui/qt/LineCutter.h"
#include "ui/qt/LoaderFeed.h"

class ILoader;

namespace ui {

class PaneDocuments;

// A whole new text for a pane, put together in UTF-8 on any thread while the
// pane goes on showing its old one; TMemo::setText() then shows it at once.
// Its room is taken on the thread that first adds to it, so a command's
// worker, not the window, pays for a large one, and a large one goes into
// the editor on a thread of its own while it is being made. Dropped unused,
// it costs nothing more. It must not outlive its pane.
class PaneText {
  public:
    PaneText(PaneText&& other) noexcept;
    PaneText& operator=(PaneText&&) = delete;
    ~PaneText();

    // Throws std::bad_alloc when the editor cannot take more.
    void append(std::string_view utf8);
    // Before the first append: the text will take `bytes`, so its room is
    // taken once, at that size, and never grown by a copy.
    void expect(std::size_t bytes) noexcept;
    std::size_t size() const noexcept { return size_; }
    // After the last append, on the same thread: waits until the editor has
    // taken all of it, so that showing it costs the window nothing more.
    // Throws as append() does.
    void finish();

  private:
    friend class TMemo;
    PaneText(PaneDocuments& documents, std::size_t room, std::size_t maxRoom,
             QByteArrayView compareWith);
    ILoader& loader();
    void show(std::string_view utf8);
    // The editor's document, once; the caller owns its reference.
    void* takeDocument();
    // Whether the text is, byte for byte, the one it was compared with.
    bool same() const noexcept { return same_ && size_ == static_cast<std::size_t>(old_.size()); }

    PaneDocuments* documents_;
    std::size_t room_;
    // Room past what the pane can hold would only be filled and given back.
    std::size_t maxRoom_;
    ILoader* loader_ = nullptr;
    // Once the text outgrows a block; until then the loader takes it here.
    std::unique_ptr<LoaderFeed> feed_;
    std::size_t shown_ = 0;
    QByteArrayView old_;
    std::size_t size_ = 0;
    bool same_;
    LineCutter cutter_;
};

}  // namespace ui
