#include "playlist/TStringList.h"

#include <string>

namespace playlist {

EStringListError::EStringListError(std::ptrdiff_t index)
    : std::runtime_error("List index out of bounds (" + std::to_string(index) + ")"),
      index_(index) {}

std::vector<LineSpan> SplitLines(std::u16string_view text) {
    std::vector<LineSpan> spans;
    const char16_t* const data = text.data();
    const std::size_t size = text.size();
    std::size_t begin = 0;
    std::size_t i = 0;
    for (;; ++i) {
        // Scan until the next break or NUL; most characters are neither.
        while (i < size && data[i] > u'\r') {
            ++i;
        }
        if (i == size) {
            break;
        }
        const char16_t c = data[i];
        if (c == u'\0') {
            break;
        }
        if (c != u'\r' && c != u'\n') {
            continue;
        }
        spans.push_back({begin, i - begin});
        if (c == u'\r' && i + 1 < size && data[i + 1] == u'\n') {
            ++i;
        }
        begin = i + 1;
    }
    if (i > begin) {
        spans.push_back({begin, i - begin});
    }
    return spans;
}

void CheckLineIndex(std::ptrdiff_t index, std::size_t count) {
    if (index < 0 || static_cast<std::size_t>(index) >= count) {
        throw EStringListError(index);
    }
}

std::u16string_view TStringList::operator[](std::ptrdiff_t index) const {
    CheckLineIndex(index, spans_.size());
    const LineSpan& span = spans_[static_cast<std::size_t>(index)];
    return std::u16string_view(chars_).substr(span.begin, span.length);
}

void TStringList::Clear() noexcept {
    chars_.clear();
    spans_.clear();
}

void TStringList::SetText(std::u16string_view text) {
    std::vector<LineSpan> spans = SplitLines(text);
    std::u16string chars;
    chars.reserve(text.size());
    for (LineSpan& span : spans) {
        const std::size_t begin = chars.size();
        chars.append(text.substr(span.begin, span.length));
        span.begin = begin;
    }
    chars_ = std::move(chars);
    spans_ = std::move(spans);
}

std::u16string TStringList::Text() const {
    std::u16string text(chars_.size() + 2 * spans_.size(), u'\0');
    char16_t* out = text.data();
    const char16_t* const chars = chars_.data();
    for (const LineSpan& span : spans_) {
        out = std::char_traits<char16_t>::copy(out, chars + span.begin, span.length) + span.length;
        *out++ = u'\r';
        *out++ = u'\n';
    }
    return text;
}

}  // namespace playlist
