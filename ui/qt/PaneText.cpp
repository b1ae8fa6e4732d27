#include "ui/qt/PaneText.h"

#include <Qsci/qsciscintillabase.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "ui/qt/EditorLoader.h"
#include "ui/qt/PaneDocuments.h"

namespace ui {
namespace {

// The editor grows its buffer, copying all of it on the window's thread,
// when the whole text is asked for with fewer than two bytes to spare.
constexpr std::size_t kSpare = 2;

}  // namespace

PaneText::PaneText(PaneDocuments& documents, std::size_t room, std::size_t maxRoom,
                   QByteArrayView compareWith)
    : documents_(&documents),
      room_(std::min(room, maxRoom) + kSpare),
      maxRoom_(maxRoom),
      old_(compareWith),
      same_(!compareWith.isNull()) {}

PaneText::PaneText(PaneText&& other) noexcept
    : documents_(other.documents_),
      room_(other.room_),
      maxRoom_(other.maxRoom_),
      loader_(std::exchange(other.loader_, nullptr)),
      feed_(std::move(other.feed_)),
      shown_(other.shown_),
      old_(other.old_),
      size_(other.size_),
      same_(other.same_),
      cutter_(std::move(other.cutter_)) {}

PaneText::~PaneText() {
    // Its thread uses the loader.
    feed_.reset();
    if (loader_ != nullptr) {
        loader_->Release();
    }
}

ILoader& PaneText::loader() {
    if (loader_ == nullptr) {
        loader_ = documents_->newLoader(room_);
        if (loader_ == nullptr) {
            throw std::bad_alloc();
        }
    }
    return *loader_;
}

void PaneText::expect(std::size_t bytes) noexcept {
    if (loader_ == nullptr) {
        room_ = std::min(bytes, maxRoom_) + kSpare;
    }
}

void PaneText::append(std::string_view utf8) {
    if (same_) {
        same_ = size_ + utf8.size() <= static_cast<std::size_t>(old_.size()) &&
                std::memcmp(old_.data() + size_, utf8.data(), utf8.size()) == 0;
    }
    size_ += utf8.size();
    cutter_.add(utf8, [this](std::string_view shown) { show(shown); });
}

void PaneText::show(std::string_view utf8) {
    // A small text goes straight in: a thread would cost more than it saves.
    if (!feed_ && shown_ + utf8.size() > LoaderFeed::kBlockBytes) {
        feed_ = std::make_unique<LoaderFeed>(loader());
    }
    shown_ += utf8.size();
    if (feed_) {
        feed_->add(utf8);
        return;
    }
    constexpr int kOk = QsciScintillaBase::SC_STATUS_OK;
    if (loader().AddData(utf8.data(), static_cast<std::ptrdiff_t>(utf8.size())) != kOk) {
        throw std::bad_alloc();
    }
}

void PaneText::finish() {
    if (feed_) {
        feed_->finish();
    }
}

void* PaneText::takeDocument() {
    finish();
    feed_.reset();
    loader();
    return std::exchange(loader_, nullptr)->ConvertToDocument();
}

}  // namespace ui
