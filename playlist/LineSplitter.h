#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace playlist {

// Position of the first CR, LF or NUL in text[from, size), or `size`.
template <typename CharT>
std::size_t FindLineEnd(const CharT* text, std::size_t from, std::size_t size) noexcept {
    std::size_t i = from;
#ifdef __SSE2__
    // Sixteen bytes at a time: lines are tens of characters long, so most of
    // a line is passed over in a few steps.
    constexpr std::size_t kStep = 16 / sizeof(CharT);
    static_assert(sizeof(CharT) == 1 || sizeof(CharT) == 2);
    for (; i + kStep <= size; i += kStep) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        __m128i hits;
        if constexpr (sizeof(CharT) == 1) {
            hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\r')),
                                             _mm_cmpeq_epi8(block, _mm_set1_epi8('\n'))),
                                _mm_cmpeq_epi8(block, _mm_setzero_si128()));
        } else {
            hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(block, _mm_set1_epi16('\r')),
                                             _mm_cmpeq_epi16(block, _mm_set1_epi16('\n'))),
                                _mm_cmpeq_epi16(block, _mm_setzero_si128()));
        }
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask != 0) {
            return i + static_cast<std::size_t>(__builtin_ctz(mask)) / sizeof(CharT);
        }
    }
#endif
    for (; i < size; ++i) {
        const CharT c = text[i];
        if (c == CharT('\r') || c == CharT('\n') || c == CharT('\0')) {
            break;
        }
    }
    return i;
}

// Splits text that arrives piece by piece into lines, by the same model as
// LineReader: CR LF, lone CR and lone LF each end a line, a final break adds
// no empty line, and a NUL ends the text. The caller appends text to Buffer()
// and takes the lines that are complete; a line ends at the text's end only
// once no more text can come (Last()).
template <typename CharT>
class LineSplitter {
  public:
    using View = std::basic_string_view<CharT>;

    // Where new text is appended. Appending, Compact() and Discard() end the
    // life of the lines already taken.
    std::basic_string<CharT>& Buffer() noexcept { return text_; }

    // Sets `line` to the next complete line; false when the buffer holds none.
    bool Next(View& line) noexcept {
        if (ended_) {
            return false;
        }
        if (lfMayFollow_) {
            if (pos_ == text_.size()) {
                return false;
            }
            if (text_[pos_] == CharT('\n')) {
                scan_ = ++pos_;
            }
            lfMayFollow_ = false;
        }
        const std::size_t end = FindLineEnd(text_.data(), scan_, text_.size());
        if (end == text_.size()) {
            scan_ = end;
            return false;
        }
        if (text_[end] == CharT('\0')) {
            ended_ = true;
            if (end == pos_) {
                return false;
            }
        }
        line = View(text_).substr(pos_, end - pos_);
        pos_ = scan_ = end + 1;
        if (text_[end] == CharT('\r')) {
            if (pos_ == text_.size()) {
                lfMayFollow_ = true;
            } else if (text_[pos_] == CharT('\n')) {
                scan_ = ++pos_;
            }
        }
        return true;
    }

    // Once no more text comes, after Next() returned false: the unfinished
    // last line, if there is one.
    bool Last(View& line) noexcept {
        if (ended_) {
            return false;
        }
        ended_ = true;
        if (pos_ >= text_.size()) {
            return false;
        }
        line = View(text_).substr(pos_);
        return true;
    }

    // True once a NUL was met or Last() was called: no further lines.
    bool Ended() const noexcept { return ended_; }

    // Drops the text of the lines already taken.
    void Compact() {
        text_.erase(0, pos_);
        scan_ -= pos_;
        pos_ = 0;
    }

    // Drops all text and takes no more lines.
    void Discard() noexcept {
        text_.clear();
        pos_ = scan_ = 0;
        ended_ = true;
    }

  private:
    std::basic_string<CharT> text_;
    std::size_t pos_ = 0;   // start of the line not yet taken
    std::size_t scan_ = 0;  // where the search for its end goes on
    bool lfMayFollow_ = false;
    bool ended_ = false;
};

}  // namespace playlist
