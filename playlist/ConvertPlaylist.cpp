#include "playlist/ConvertPlaylist.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <vector>

namespace playlist {
namespace {

constexpr std::u16string_view kDplHeader = u"DAUMPLAYLIST";
constexpr std::u16string_view kM3uHeader = u"#EXTM3U";
constexpr std::u16string_view kDplTitle = u"*title*";
constexpr std::u16string_view kDplFile = u"*file*";
constexpr std::u16string_view kDplPlayed = u"*played*0";
constexpr std::u16string_view kM3uEntry = u"#EXTINF:-1,";
constexpr std::u16string_view kTxtSeparator = u",";

// Only the 26 ASCII letter pairs fold; every other character must be equal.
constexpr char16_t FoldAscii(char16_t c) noexcept {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool StartsWithMarker(std::u16string_view line, std::u16string_view marker) noexcept {
    if (line.size() < marker.size()) {
        return false;
    }
    for (std::size_t i = 0; i < marker.size(); ++i) {
        if (FoldAscii(line[i]) != FoldAscii(marker[i])) {
            return false;
        }
    }
    return true;
}

// The source list: lines of the caller's text, located but not copied. It
// lives only for one conversion, during which the text cannot change.
class SourceLines {
  public:
    explicit SourceLines(std::u16string_view text) : text_(text), spans_(SplitLines(text)) {}

    std::ptrdiff_t Count() const noexcept { return static_cast<std::ptrdiff_t>(spans_.size()); }

    std::u16string_view operator[](std::ptrdiff_t index) const {
        CheckLineIndex(index, spans_.size());
        const LineSpan& span = spans_[static_cast<std::size_t>(index)];
        return text_.substr(span.begin, span.length);
    }

  private:
    std::u16string_view text_;
    std::vector<LineSpan> spans_;
};

// The text after the first occurrence of the marker, if the line holds it.
bool TextAfter(std::u16string_view line, std::u16string_view marker,
               std::u16string_view& rest) noexcept {
    const std::size_t at = line.find(marker);
    if (at == std::u16string_view::npos) {
        return false;
    }
    rest = line.substr(at + marker.size());
    return true;
}

std::u16string_view DplAddress(std::u16string_view lineBefore) noexcept {
    std::u16string_view address;
    if (TextAfter(lineBefore, kDplFile, address)) {
        return address;
    }
    constexpr std::size_t kDroppedPrefix = 5;
    return lineBefore.size() > kDroppedPrefix ? lineBefore.substr(kDroppedPrefix)
                                              : std::u16string_view();
}

// Calls onEntry(name, address) for each DPL entry, in order.
template <typename OnEntry>
void ScanDpl(const SourceLines& source, OnEntry onEntry) {
    const std::ptrdiff_t count = source.Count();
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        std::u16string_view name;
        if (TextAfter(source[i], kDplTitle, name)) {
            onEntry(name, DplAddress(source[i - 1]));
        }
    }
}

// Calls onEntry(name, address) for each M3U entry, in order.
template <typename OnEntry>
void ScanM3u(const SourceLines& source, OnEntry onEntry) {
    const std::ptrdiff_t count = source.Count();
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        std::u16string_view name;
        if (TextAfter(source[i], kM3uEntry, name)) {
            onEntry(name, source[i + 1]);
        }
    }
}

TSourceKind KindOfFirstLine(const SourceLines& source) {
    return SourceKindOf(source[0]);
}

class EntryNumber {
  public:
    std::u16string_view Next() noexcept {
        ++value_;
        std::array<char, 24> ascii{};
        const auto end = std::to_chars(ascii.data(), ascii.data() + ascii.size(), value_).ptr;
        std::size_t n = 0;
        for (const char* p = ascii.data(); p != end; ++p) {
            digits_[n++] = static_cast<char16_t>(*p);
        }
        return {digits_.data(), n};
    }

  private:
    unsigned long long value_ = 0;
    std::array<char16_t, 24> digits_{};
};

void ConvertToTxt(const SourceLines& source, TStringList& result) {
    const auto appendTxt = [&result](std::u16string_view name, std::u16string_view address) {
        result.Add(name, kTxtSeparator, address);
    };
    if (KindOfFirstLine(source) == skDpl) {
        ScanDpl(source, appendTxt);
    }
    if (KindOfFirstLine(source) == skM3u) {
        ScanM3u(source, appendTxt);
    }
}

bool ConvertToM3u(const SourceLines& source, TStringList& result) {
    if (KindOfFirstLine(source) == skDpl) {
        result.Add(kM3uHeader);
        ScanDpl(source, [&result](std::u16string_view name, std::u16string_view address) {
            result.Add(kM3uEntry, name);
            result.Add(address);
        });
    }
    return KindOfFirstLine(source) == skM3u;
}

bool ConvertToDpl(const SourceLines& source, TStringList& result) {
    const bool notice = KindOfFirstLine(source) == skDpl;
    if (KindOfFirstLine(source) == skM3u) {
        result.Add(kDplHeader);
        EntryNumber number;
        ScanM3u(source, [&](std::u16string_view name, std::u16string_view address) {
            const std::u16string_view n = number.Next();
            result.Add(n, kDplFile, address);
            result.Add(n, kDplTitle, name);
            result.Add(n, kDplPlayed);
        });
    }
    return notice;
}

}  // namespace

TSourceKind SourceKindOf(std::u16string_view firstLine) noexcept {
    if (StartsWithMarker(firstLine, kDplHeader)) {
        return skDpl;
    }
    if (StartsWithMarker(firstLine, kM3uHeader)) {
        return skM3u;
    }
    return skNone;
}

bool ConvertPlaylist(std::u16string_view sourceText, TTargetFormat target, TStringList& result) {
    switch (target) {
        case tfTxt:
            ConvertToTxt(SourceLines(sourceText), result);
            return false;
        case tfM3u:
            return ConvertToM3u(SourceLines(sourceText), result);
        case tfDpl:
            return ConvertToDpl(SourceLines(sourceText), result);
    }
    return false;
}

}  // namespace playlist
