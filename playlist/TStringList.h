#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace playlist {

// Raised when a line is read at an index outside 0 to Count-1.
class EStringListError : public std::runtime_error {
  public:
    explicit EStringListError(std::ptrdiff_t index);
    std::ptrdiff_t Index() const noexcept { return index_; }

  private:
    std::ptrdiff_t index_;
};

// Where one line lies inside a text: [begin, begin + length).
struct LineSpan {
    std::size_t begin;
    std::size_t length;
};

// Splits text into lines: CR LF, lone CR and lone LF each end a line, a final
// break adds no empty line, and a NUL ends the text.
std::vector<LineSpan> SplitLines(std::u16string_view text);

// Throws EStringListError unless 0 <= index < count.
void CheckLineIndex(std::ptrdiff_t index, std::size_t count);

// An ordered list of lines that only grows at the end. All lines share one
// buffer, so appending millions of short lines costs no allocation per line.
class TStringList {
  public:
    TStringList() = default;

    std::ptrdiff_t Count() const noexcept { return static_cast<std::ptrdiff_t>(spans_.size()); }
    std::u16string_view operator[](std::ptrdiff_t index) const;

    // Appends one line made of the given pieces laid end to end.
    template <typename... Pieces>
    void Add(const Pieces&... pieces) {
        const std::size_t begin = chars_.size();
        (chars_.append(std::u16string_view(pieces)), ...);
        spans_.push_back({begin, chars_.size() - begin});
    }

    void Clear() noexcept;
    void SetText(std::u16string_view text);
    // Every line followed by CR LF; no lines give empty text.
    std::u16string Text() const;

  private:
    std::u16string chars_;
    std::vector<LineSpan> spans_;
};

}  // namespace playlist
