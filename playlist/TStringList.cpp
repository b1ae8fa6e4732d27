#include "playlist/TStringList.h"

#include <algorithm>
#include <string>

#include "text/LineEnds.h"

namespace playlist {
namespace {

// Blocks grow with the list, by a quarter of what it holds, so the unused
// tail of the last block stays small next to the list, up to a size at which
// block bookkeeping is negligible.
constexpr std::size_t kFirstBlockChars = std::size_t{1} << 12;
constexpr std::size_t kLargestBlockChars = std::size_t{1} << 20;

}  // namespace

EStringListError::EStringListError(std::ptrdiff_t index)
    : std::runtime_error("List index out of bounds (" + std::to_string(index) + ")"),
      index_(index) {}

std::u16string_view TStringList::operator[](std::ptrdiff_t index) const {
    if (index < 0 || index >= Count()) {
        throw EStringListError(index);
    }
    return lines_[static_cast<std::size_t>(index)];
}

char16_t* TStringList::Claim(std::size_t length) {
    if (length > freeLeft_) {
        const std::size_t next = std::clamp(chars_ / 4, kFirstBlockChars, kLargestBlockChars);
        const std::size_t size = std::max(length, next);
        blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(size));
        free_ = blocks_.back().get();
        freeLeft_ = size;
    }
    char16_t* const claimed = free_;
    free_ += length;
    freeLeft_ -= length;
    return claimed;
}

void TStringList::Clear() noexcept {
    lines_.clear();
    blocks_.clear();
    free_ = nullptr;
    freeLeft_ = 0;
    chars_ = 0;
}

void TStringList::SetText(std::u16string_view text) {
    Clear();
    LineReader reader(text);
    std::u16string_view line;
    while (reader.Next(line)) {
        Add(line);
    }
}

std::u16string TStringList::Text() const {
    std::u16string text;
    text.reserve(chars_ + 2 * lines_.size());
    for (const std::u16string_view line : lines_) {
        text.append(line).append(text::CrLf<char16_t>());
    }
    return text;
}

}  // namespace playlist
