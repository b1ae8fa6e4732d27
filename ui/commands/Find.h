#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Find, once for both windows: the search through a pane's UTF-8 text, what
// Find Next and Find Previous start from, the notice when nothing matches,
// and the find dialog's captions.

namespace commands {

// What the find dialog asks for.
struct FindRequest {
    std::string needle;  // UTF-8
    bool matchCase = false;
    bool up = false;
};

// Bytes [from, to) of a pane's text.
struct TextRange {
    std::size_t from = 0;
    std::size_t to = 0;
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// The first match of `needle` that starts at or after `after` (down), or the
// last one that ends at or before `before` (up); past the end (or the start)
// the search wraps around and looks through the whole text. Without
// matchCase, characters match as platform::FoldCase folds them, so a match
// may have another length than the needle. Nothing for an empty needle.
std::optional<TextRange> FindText(std::string_view text, const FindRequest& request,
                                  TextRange selection);

// A pane as find sees it: its text as it shows it, and its selection.
class FindPane {
  public:
    virtual std::string_view Utf8() = 0;
    virtual TextRange Selection() = 0;
    // Selects the range and scrolls it into view.
    virtual void Select(TextRange range) = 0;

  protected:
    ~FindPane() = default;
};

// The last request of the find dialog, kept for F3 and Shift+F3.
class Finder {
  public:
    using Notice = std::function<void(std::u16string_view)>;

    // Finds what the dialog asked for and keeps it; when nothing matches,
    // `notice` tells so and the selection stays. True when found.
    bool Find(FindPane& pane, const FindRequest& request, const Notice& notice);
    // Finds the last request's text again, down or up. False, doing nothing,
    // when nothing was asked for yet: the window opens the dialog then.
    bool FindAgain(FindPane& pane, bool up, const Notice& notice);

    // What the dialog starts with: the last request, or nothing.
    const FindRequest& Last() const { return last_; }

  private:
    FindRequest last_;
};

// The notice when nothing matches: 找不到“needle”。
std::u16string NotFoundText(std::string_view needle);

// UTF-16 units and UTF-8 bytes of a valid UTF-8 text, for a pane that counts
// its positions in UTF-16.
std::size_t Utf8OffsetOfUnits(std::string_view utf8, std::size_t units) noexcept;
std::size_t UnitsOfUtf8Offset(std::string_view utf8, std::size_t offset) noexcept;

// The find dialog's texts.
inline constexpr std::u16string_view kFindCaption = u"查找";
inline constexpr std::u16string_view kFindWhatCaption = u"查找内容(&N)：";
inline constexpr std::u16string_view kMatchCaseCaption = u"区分大小写(&C)";
inline constexpr std::u16string_view kDirectionCaption = u"方向";
inline constexpr std::u16string_view kUpCaption = u"向上(&U)";
inline constexpr std::u16string_view kDownCaption = u"向下(&D)";
inline constexpr std::u16string_view kFindNextCaption = u"查找下一个(&F)";

}  // namespace commands
