#include "playlist/ConvertPlaylist.h"

#include <array>
#include <charconv>
#include <cstddef>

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

// The source list is walked line by line, in order, straight from the text:
// an entry only ever needs its neighbour, and copying a list of millions of
// lines first would cost more than converting it. Reading a neighbour that
// does not exist fails with the index it would have had.

// Line 0, the only line the source kind is decided by.
std::u16string_view FirstLine(std::u16string_view text) {
    std::u16string_view line;
    if (!LineReader(text).Next(line)) {
        throw EStringListError(0);
    }
    return line;
}

TSourceKind KindOfFirstLine(std::u16string_view text) {
    return SourceKindOf(FirstLine(text));
}

// Calls onEntry(name, address) for each DPL entry, in order; the address
// comes from the line before the title line.
template <typename OnEntry>
void ScanDpl(std::u16string_view text, OnEntry onEntry) {
    LineReader lines(text);
    std::u16string_view before;
    std::u16string_view line;
    for (std::ptrdiff_t i = 0; lines.Next(line); ++i) {
        std::u16string_view name;
        if (TextAfter(line, kDplTitle, name)) {
            if (i == 0) {
                throw EStringListError(i - 1);
            }
            onEntry(name, DplAddress(before));
        }
        before = line;
    }
}

// Calls onEntry(name, address) for each M3U entry, in order; the address is
// the whole next line, which is then examined as a line of its own.
template <typename OnEntry>
void ScanM3u(std::u16string_view text, OnEntry onEntry) {
    LineReader lines(text);
    std::u16string_view line;
    bool more = lines.Next(line);
    for (std::ptrdiff_t i = 0; more; ++i) {
        std::u16string_view next;
        more = lines.Next(next);
        std::u16string_view name;
        if (TextAfter(line, kM3uEntry, name)) {
            if (!more) {
                throw EStringListError(i + 1);
            }
            onEntry(name, next);
        }
        line = next;
    }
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

void ConvertToTxt(std::u16string_view source, TStringList& result) {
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

bool ConvertToM3u(std::u16string_view source, TStringList& result) {
    if (KindOfFirstLine(source) == skDpl) {
        result.Add(kM3uHeader);
        ScanDpl(source, [&result](std::u16string_view name, std::u16string_view address) {
            result.Add(kM3uEntry, name);
            result.Add(address);
        });
    }
    return KindOfFirstLine(source) == skM3u;
}

bool ConvertToDpl(std::u16string_view source, TStringList& result) {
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
            ConvertToTxt(sourceText, result);
            return false;
        case tfM3u:
            return ConvertToM3u(sourceText, result);
        case tfDpl:
            return ConvertToDpl(sourceText, result);
    }
    return false;
}

}  // namespace playlist
