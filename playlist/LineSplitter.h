#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/LineEnds.h"

namespace playlist {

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
        const std::size_t end = text::FindLineEnd(text_.data(), scan_, text_.size());
        if (end == text_.size()) {
            scan_ = end;
            return false;
        }
        if (text_[end] == CharT('\0')) {
            ended_ = true;
            nulLine_ = taken_ + 1;
            if (end == pos_) {
                return false;
            }
        }
        ++taken_;
        line = View(text_.data() + pos_, end - pos_);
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
        ++taken_;
        line = View(text_.data() + pos_, text_.size() - pos_);
        return true;
    }

    // True once a NUL was met or Last() was called: no further lines.
    bool Ended() const noexcept { return ended_; }

    // How many lines were taken so far.
    std::size_t Taken() const noexcept { return taken_; }

    // The 1-based line that holds the NUL which ended the text, 0 when none did.
    std::size_t NulLine() const noexcept { return nulLine_; }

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
    std::size_t taken_ = 0;
    std::size_t nulLine_ = 0;
};

}  // namespace playlist
