#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

namespace ui {

// The rest of a line too long to lay out, kept out of the editor: `cut` is
// the editor's position just before which it belongs, the end of the part
// shown.
struct HiddenTail {
    qsizetype cut;
    QByteArray bytes;
    qsizetype characters;
};

// Splits a text, added piece by piece, into the part a pane's editor shows
// and the tails of lines longer than kShownLineBytes.
class LineCutter {
  public:
    // About a hundredth of a second of the editor's layout, so that a page
    // full of such lines still shows in a fraction of a second.
    static constexpr std::size_t kShownLineBytes = std::size_t{1} << 14;

    // Hands `show` the pieces of `utf8` that are shown, in order.
    template <typename Show>
    void add(std::string_view utf8, Show&& show);
    std::vector<HiddenTail> takeTails() { return std::move(tails_); }

  private:
    void hide(std::string_view utf8);

    std::size_t shown_ = 0;
    // Bytes of the line being added so far, shown and hidden.
    std::size_t lineLength_ = 0;
    std::vector<HiddenTail> tails_;
};

template <typename Show>
void LineCutter::add(std::string_view utf8, Show&& show) {
    const auto showing = [&](std::string_view bytes) {
        if (!bytes.empty()) {
            show(bytes);
            shown_ += bytes.size();
        }
    };
    // Most text has no line near the limit: one look at the sizes says so.
    if (lineLength_ + utf8.size() <= kShownLineBytes) {
        lineLength_ += utf8.size();
        if (const auto nl = utf8.rfind('\n'); nl != std::string_view::npos) {
            lineLength_ = utf8.size() - nl - 1;
        }
        showing(utf8);
        return;
    }
    std::size_t shownUpTo = 0;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const auto* nl =
            static_cast<const char*>(std::memchr(utf8.data() + at, '\n', utf8.size() - at));
        const std::size_t end =
            nl == nullptr ? utf8.size() : static_cast<std::size_t>(nl - utf8.data());
        const std::size_t piece = end - at;
        // A CR before the LF stays with it, so that a cut line still ends as
        // the others do.
        const std::size_t hiddenEnd =
            nl != nullptr && piece > 0 && utf8[end - 1] == '\r' ? end - 1 : end;
        if (lineLength_ > kShownLineBytes) {
            hide(utf8.substr(at, hiddenEnd - at));
            shownUpTo = hiddenEnd;
        } else if (lineLength_ + piece > kShownLineBytes) {
            // Cut where a character starts.
            std::size_t cut = at + (kShownLineBytes - lineLength_);
            while (cut > at && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) {
                --cut;
            }
            if (cut < hiddenEnd) {
                showing(utf8.substr(shownUpTo, cut - shownUpTo));
                tails_.push_back({static_cast<qsizetype>(shown_), {}, 0});
                hide(utf8.substr(cut, hiddenEnd - cut));
                shownUpTo = hiddenEnd;
            }
        }
        lineLength_ += piece;
        if (nl != nullptr) {
            lineLength_ = 0;
            ++at;
        }
        at += piece;
    }
    showing(utf8.substr(shownUpTo));
}

}  // namespace ui
