#include "playlist/TStringList.h"

#include <algorithm>
#include <string>

#include "platform/HugePages.h"

namespace playlist {
namespace {

// Blocks grow with the list, by a quarter of what it holds, so the unused
// tail of the last block stays small next to the list, up to a size at which
// block bookkeeping is negligible.
constexpr std::size_t kFirstBlockChars = std::size_t{1} << 12;
constexpr std::size_t kLargestBlockChars = std::size_t{1} << 22;

// Position of the first CR, LF or NUL at or after `from`, or the text's size.
std::size_t FindBreakOrNul(std::u16string_view text, std::size_t from) noexcept {
    const char16_t* const data = text.data();
    const std::size_t size = text.size();
    std::size_t i = from;
    // Every character above CR is neither, which settles most in one comparison.
    while (i < size &&
           (data[i] > u'\r' || (data[i] != u'\r' && data[i] != u'\n' && data[i] != u'\0'))) {
        ++i;
    }
    return i;
}

}  // namespace

EStringListError::EStringListError(std::ptrdiff_t index)
    : std::runtime_error("List index out of bounds (" + std::to_string(index) + ")"),
      index_(index) {}

EListLimitError::EListLimitError() : std::runtime_error("Line list limit exceeded") {}

bool LineReader::Next(std::u16string_view& line) noexcept {
    if (ended_ || pos_ == text_.size()) {
        return false;
    }
    const std::size_t end = FindBreakOrNul(text_, pos_);
    if (end == text_.size() || text_[end] == u'\0') {
        ended_ = true;
        if (end == pos_) {
            return false;
        }
        line = text_.substr(pos_, end - pos_);
        return true;
    }
    line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    if (text_[end] == u'\r' && pos_ < text_.size() && text_[pos_] == u'\n') {
        ++pos_;
    }
    return true;
}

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
        platform::AdviseHugePages(blocks_.back().get(), size * sizeof(char16_t));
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
    text.reserve(TextLength());
    WriteText([&text](std::u16string_view piece) { text += piece; });
    return text;
}

}  // namespace playlist
