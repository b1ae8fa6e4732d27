#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "playlist/LineSplitter.h"
#include "text/LineEnds.h"

namespace playlist {

// Raised when a line is read at an index outside 0 to Count-1.
class EStringListError : public std::runtime_error {
  public:
    explicit EStringListError(std::ptrdiff_t index);
    std::ptrdiff_t Index() const noexcept { return index_; }

  private:
    std::ptrdiff_t index_;
};

// Walks the lines of a text in order without copying them: CR LF, lone CR and
// lone LF each end a line, a final break adds no empty line, and a NUL ends
// the text. UTF-16 or UTF-8: every break is ASCII.
template <typename CharT>
class BasicLineReader {
  public:
    using View = std::basic_string_view<CharT>;

    explicit BasicLineReader(View text) noexcept : text_(text) {}

    // Sets `line` to the next line; false when there are no more.
    bool Next(View& line) noexcept {
        if (ended_ || pos_ == text_.size()) {
            return false;
        }
        const std::size_t end = text::FindLineEnd(text_.data(), pos_, text_.size());
        if (end == text_.size() || text_[end] == CharT('\0')) {
            ended_ = true;
            if (end == pos_) {
                return false;
            }
            line = View(text_.data() + pos_, end - pos_);
            return true;
        }
        line = View(text_.data() + pos_, end - pos_);
        pos_ = end + 1;
        if (text_[end] == CharT('\r') && pos_ < text_.size() && text_[pos_] == CharT('\n')) {
            ++pos_;
        }
        return true;
    }

  private:
    View text_;
    std::size_t pos_ = 0;
    bool ended_ = false;
};

using LineReader = BasicLineReader<char16_t>;

// An ordered list of lines that only grows at the end. Line characters live in
// large blocks that never move, so appending millions of short lines neither
// allocates per line nor copies what is already there.
class TStringList {
  public:
    TStringList() = default;
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;

    std::ptrdiff_t Count() const noexcept { return static_cast<std::ptrdiff_t>(lines_.size()); }

    // Throws EStringListError unless 0 <= index < Count().
    std::u16string_view operator[](std::ptrdiff_t index) const;

    // Appends one line made of the given pieces laid end to end.
    template <typename... Pieces>
    void Add(const Pieces&... pieces) {
        const std::size_t length = (std::u16string_view(pieces).size() + ... + 0);
        char16_t* const begin = Claim(length);
        char16_t* out = begin;
        ((out = Copy(out, std::u16string_view(pieces))), ...);
        lines_.emplace_back(begin, length);
        chars_ += length;
    }

    // The whole-text path: the window and playlist-convert feed a
    // LineConverter line by line instead, and this is the reference their
    // results are checked against in the tests and fuzz targets.
    void Clear() noexcept;
    void SetText(std::u16string_view text);
    // Every line followed by CR LF; no lines give empty text.
    std::u16string Text() const;

  private:
    static char16_t* Copy(char16_t* out, std::u16string_view piece) noexcept {
        return std::char_traits<char16_t>::copy(out, piece.data(), piece.size()) + piece.size();
    }
    char16_t* Claim(std::size_t length);

    std::vector<std::unique_ptr<char16_t[]>> blocks_;
    char16_t* free_ = nullptr;
    std::size_t freeLeft_ = 0;
    std::deque<std::u16string_view> lines_;
    std::size_t chars_ = 0;
};

}  // namespace playlist
