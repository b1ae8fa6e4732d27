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
      old_(other.old_),
      size_(other.size_),
      same_(other.same_),
      cutter_(std::move(other.cutter_)) {}

PaneText::~PaneText() {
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
    cutter_.add(utf8, [this](std::string_view shown) {
        constexpr int kOk = QsciScintillaBase::SC_STATUS_OK;
        if (loader().AddData(shown.data(), static_cast<std::ptrdiff_t>(shown.size())) != kOk) {
            throw std::bad_alloc();
        }
    });
}

void* PaneText::takeDocument() {
    loader();
    return std::exchange(loader_, nullptr)->ConvertToDocument();
}

}  // namespace ui
