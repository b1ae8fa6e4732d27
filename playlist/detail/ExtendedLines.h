#pragma once

// The extended reading: lists as people actually keep them. M3U entry lines
// with a duration other than -1, attributes and blanks; TXT lists of
// name,address lines; DPL files without titles. Each function looks at one
// line and works the same over UTF-8 (char) and UTF-16 (char16_t) text.

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <string_view>
#include <type_traits>

#include "playlist/AsciiFold.h"
#include "text/FindUnits.h"

namespace playlist {
namespace extended {

template <typename CharT>
using View = std::basic_string_view<CharT>;

// text.substr(from, count) for a position known to be in the text: the
// lines of a list pass through these functions, which leave out substr()'s
// range check and its exception.
template <typename CharT>
constexpr View<CharT> Part(View<CharT> text, std::size_t from,
                           std::size_t count = View<CharT>::npos) noexcept {
    assert(from <= text.size());
    return {text.data() + from, std::min(count, text.size() - from)};
}

template <typename CharT>
constexpr bool IsDigit(CharT c) noexcept {
    return c >= CharT('0') && c <= CharT('9');
}

// Blanks are the ASCII ones plus no-break space, ideographic space and the
// byte-order mark, which lists carry where a file was joined to another.
// Length in units of the blank at the start or the end, 0 when none.
inline std::size_t BlankAtStart(View<char16_t> text) noexcept {
    // Most characters are printable ASCII: told apart with one comparison.
    if (text.empty() || static_cast<char16_t>(text.front() - u'!') < u'\u00A0' - u'!') {
        return 0;
    }
    switch (text.front()) {
        case u' ':
        case u'\t':
        case u'\v':
        case u'\f':
        case u'\u00A0':
        case u'\u3000':
        case u'\uFEFF':
            return 1;
        default:
            return 0;
    }
}

inline std::size_t BlankAtEnd(View<char16_t> text) noexcept {
    return text.empty() ? 0 : BlankAtStart(Part(text, text.size() - 1));
}

inline constexpr std::string_view kWideBlanks[] = {"\xC2\xA0", "\xE3\x80\x80", "\xEF\xBB\xBF"};

inline std::size_t BlankAtStart(View<char> text) noexcept {
    if (text.empty()) {
        return 0;
    }
    const char c = text.front();
    if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
        return 1;
    }
    if (static_cast<unsigned char>(c) < 0xC2) {
        return 0;
    }
    for (const std::string_view blank : kWideBlanks) {
        if (c == blank.front() && text.starts_with(blank)) {
            return blank.size();
        }
    }
    return 0;
}

// Valid UTF-8 is assumed: each wide blank's last byte is preceded by its own
// lead byte, never by part of another character.
inline std::size_t BlankAtEnd(View<char> text) noexcept {
    if (text.empty()) {
        return 0;
    }
    const char c = text.back();
    if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
        return 1;
    }
    if (static_cast<unsigned char>(c) < 0x80) {
        return 0;
    }
    for (const std::string_view blank : kWideBlanks) {
        if (c == blank.back() && text.ends_with(blank)) {
            return blank.size();
        }
    }
    return 0;
}

template <typename CharT>
View<CharT> TrimStart(View<CharT> text) noexcept {
    for (std::size_t n; (n = BlankAtStart(text)) != 0;) {
        text.remove_prefix(n);
    }
    return text;
}

template <typename CharT>
View<CharT> TrimEnd(View<CharT> text) noexcept {
    for (std::size_t n; (n = BlankAtEnd(text)) != 0;) {
        text.remove_suffix(n);
    }
    return text;
}

template <typename CharT>
View<CharT> Trim(View<CharT> text) noexcept {
    return TrimEnd(TrimStart(text));
}

// Classes of ASCII characters, looked up in a table: every attribute's key
// and every address's scheme is passed over a character at a time.
enum AsciiClass : unsigned char {
    kKeyClass = 1,     // letters, digits, '-' and '_'
    kSchemeClass = 2,  // letters, digits, '+', '-' and '.'
};

inline constexpr auto kAsciiClasses = [] {
    std::array<unsigned char, 128> table{};
    for (std::size_t unit = 0; unit < table.size(); ++unit) {
        const auto c = static_cast<char>(unit);
        const bool alphanumeric = IsAsciiLetter(c) || IsDigit(c);
        table[unit] = static_cast<unsigned char>(
            (alphanumeric || c == '-' || c == '_' ? kKeyClass : 0) |
            (alphanumeric || c == '+' || c == '-' || c == '.' ? kSchemeClass : 0));
    }
    return table;
}();

template <typename CharT>
constexpr bool IsInClass(CharT c, AsciiClass of) noexcept {
    const auto unit = static_cast<std::make_unsigned_t<CharT>>(c);
    return unit < kAsciiClasses.size() && (kAsciiClasses[unit] & of) != 0;
}

template <typename CharT>
constexpr bool IsKeyChar(CharT c) noexcept {
    return IsInClass(c, kKeyClass);
}

// The key before the '=' at `equals`.
template <typename CharT>
View<CharT> KeyBefore(View<CharT> text, std::size_t equals) noexcept {
    std::size_t key = equals;
    while (key > 0 && IsKeyChar(text[key - 1])) {
        --key;
    }
    return Part(text, key, equals - key);
}

// The attributes the extended reading looks at.
enum class Attribute { kOther, kName, kGroup, kLogo, kEpgId, kCatchup };

// Whether the key that ends at `end` is `name`, in letters of any case.
template <FoldedMarker name, typename CharT>
bool IsKeyEndingAt(View<CharT> text, std::size_t end) noexcept {
    constexpr std::size_t kSize = name.size();
    return end >= kSize && StartsWithFolded<name>(Part(text, end - kSize)) &&
           (end == kSize || !IsKeyChar(text[end - kSize - 1]));
}

// What the key that ends at `end` names, in letters of any case. Catch-up is
// catchup, catchup-type, catchup-source, catchup-days and
// catchup-correction, and the two names other lists give its days. Every
// attribute of every entry is looked at, so a name is told by its last
// letter and compared a word at a time, and only a key that is none of them
// is read back a character at a time.
template <typename CharT>
Attribute AttributeEndingAt(View<CharT> text, std::size_t end) noexcept {
    using enum Attribute;
    switch (end == 0 ? 0 : text[end - 1] | 0x20) {
        case 'd':
            if (IsKeyEndingAt<"tvg-id">(text, end)) {
                return kEpgId;
            }
            break;
        case 'e':
            if (IsKeyEndingAt<"tvg-name">(text, end)) {
                return kName;
            }
            if (IsKeyEndingAt<"group-title">(text, end)) {
                return kGroup;
            }
            break;
        case 'o':
            if (IsKeyEndingAt<"tvg-logo">(text, end)) {
                return kLogo;
            }
            break;
        case 'c':
            if (IsKeyEndingAt<"tvg-rec">(text, end)) {
                return kCatchup;
            }
            break;
        case 't':
            if (IsKeyEndingAt<"timeshift">(text, end)) {
                return kCatchup;
            }
            break;
        default:
            break;
    }
    return StartsWithFolded<"catchup">(KeyBefore(text, end)) ? kCatchup : kOther;
}

// The first comma outside double quotes, calling found(attribute, value)
// for each key="value" pair on the way. Quotes left open (`open`) mean the quoting
// cannot be trusted, and the last comma is the better guess.
template <typename CharT, typename Found>
std::size_t SeparatorComma(View<CharT> text, bool& open, Found&& found) {
    open = false;
    const CharT* const units = text.data();
    for (std::size_t at = 0;; ++at) {
        at = text::FindUnits(units, at, text.size(), CharT(','), CharT('"'));
        if (at == text.size()) {
            return View<CharT>::npos;
        }
        if (units[at] == CharT(',')) {
            return at;
        }
        const std::size_t close = text::FindUnits(units, at + 1, text.size(), CharT('"'));
        if (close == text.size()) {
            open = true;
            return text.rfind(CharT(','));
        }
        if (at > 0 && units[at - 1] == CharT('=')) {
            found(AttributeEndingAt(text, at - 1), Part(text, at + 1, close - at - 1));
        }
        at = close;
    }
}

// Length of the key="value" pairs at the start of `text`, each followed by
// blanks and an optional comma (some lists put attributes after the comma),
// calling found(attribute, value) for each.
template <typename CharT, typename Found>
std::size_t LeadingPairs(View<CharT> text, Found&& found) {
    // Most names hold no quote, and so no pair: told with one search.
    if (text::FindUnits(text.data(), 0, text.size(), CharT('"')) == text.size()) {
        return 0;
    }
    std::size_t end = 0;
    for (;;) {
        std::size_t at = text.size() - TrimStart(Part(text, end)).size();
        const std::size_t key = at;
        while (at < text.size() && IsKeyChar(text[at])) {
            ++at;
        }
        if (at == key || at + 1 >= text.size() || text[at] != CharT('=') ||
            text[at + 1] != CharT('"')) {
            return end;
        }
        const std::size_t close = text.find(CharT('"'), at + 2);
        if (close == View<CharT>::npos) {
            return end;
        }
        found(AttributeEndingAt(text, at), Part(text, at + 2, close - at - 2));
        at = text.size() - TrimStart(Part(text, close + 1)).size();
        if (at < text.size() && text[at] == CharT(',')) {
            ++at;
        }
        end = at;
    }
}

// What an entry line says of its channel.
template <typename CharT>
struct M3uEntry {
    View<CharT> name;
    View<CharT> group;      // group-title, trimmed; empty when none
    View<CharT> tvgName;    // tvg-name, trimmed; empty when none
    bool logo = false;      // a tvg-logo
    bool epgId = false;     // a tvg-id
    bool catchup = false;   // a catch-up attribute
    bool other = false;     // an attribute none of the above
    bool duration = false;  // a duration other than -1
    bool open = false;      // quotes left open: the line may go on in the next one
};

// An entry line: "#EXTINF:" after optional blanks (letters in any case), a
// duration, attributes, a comma and the name. The name is trimmed, and is
// tvg-name when empty. Only attributes with a value that is not blank count.
template <typename CharT>
bool ReadM3uEntry(View<CharT> line, M3uEntry<CharT>& entry) {
    constexpr FoldedMarker kEntry = "#EXTINF:";
    line = TrimStart(line);
    if (!StartsWithFolded<kEntry>(line)) {
        return false;
    }
    View<CharT> rest = TrimStart(Part(line, kEntry.size()));
    std::size_t at = 0;
    if (at < rest.size() && (rest[at] == CharT('-') || rest[at] == CharT('+'))) {
        ++at;
    }
    while (at < rest.size() && IsDigit(rest[at])) {
        ++at;
    }
    if (at < rest.size() && rest[at] == CharT('.')) {
        ++at;
        while (at < rest.size() && IsDigit(rest[at])) {
            ++at;
        }
    }
    const View<CharT> duration = Part(rest, 0, at);
    rest.remove_prefix(at);

    entry = {};
    entry.duration = !duration.empty() && !(duration.size() == 2 && duration[0] == CharT('-') &&
                                            duration[1] == CharT('1'));
    View<CharT> tvgName;
    bool named = false;
    bool grouped = false;
    const auto found = [&](Attribute attribute, View<CharT> value) {
        if (TrimStart(value).empty()) {
            return;
        }
        switch (attribute) {
            case Attribute::kName:
                if (!named) {
                    tvgName = Trim(value);
                    named = true;
                }
                break;
            case Attribute::kGroup:
                if (!grouped) {
                    entry.group = Trim(value);
                    grouped = true;
                }
                break;
            case Attribute::kLogo:
                entry.logo = true;
                break;
            case Attribute::kEpgId:
                entry.epgId = true;
                break;
            case Attribute::kCatchup:
                entry.catchup = true;
                break;
            case Attribute::kOther:
                entry.other = true;
                break;
        }
    };
    View<CharT> tail = rest;
    if (const std::size_t comma = SeparatorComma(rest, entry.open, found);
        comma != View<CharT>::npos) {
        tail = Part(rest, comma + 1);
    }
    entry.name = Trim(Part(tail, LeadingPairs(tail, found)));
    entry.tvgName = tvgName;
    if (entry.name.empty()) {
        entry.name = tvgName;
    }
    return true;
}

// A "#EXTGRP:group" line, the group trimmed.
template <typename CharT>
bool ReadM3uGroup(View<CharT> line, View<CharT>& group) noexcept {
    constexpr FoldedMarker kGroup = "#EXTGRP:";
    if (!StartsWithFolded<kGroup>(line)) {
        return false;
    }
    group = Trim(Part(line, kGroup.size()));
    return true;
}

// A player option that sends a request header: without it some streams do
// not play, and no target format holds it.
template <typename CharT>
bool IsRequestHeaderLine(View<CharT> line) noexcept {
    constexpr FoldedMarker kOption = "#EXTVLCOPT:";
    if (!StartsWithFolded<kOption>(line)) {
        return false;
    }
    const View<CharT> option = TrimStart(Part(line, kOption.size()));
    return StartsWithFolded<"http-user-agent">(option) ||
           StartsWithFolded<"http-referrer">(option) || StartsWithFolded<"http-referer">(option) ||
           StartsWithFolded<"http-origin">(option);
}

// A line of player options no target but M3U holds: #EXTVLCOPT lines that
// send no request header, #KODIPROP and #EXTHTTP.
template <typename CharT>
bool IsPlayerOptionLine(View<CharT> line) noexcept {
    return StartsWithFolded<"#EXTVLCOPT:">(line) || StartsWithFolded<"#KODIPROP:">(line) ||
           StartsWithFolded<"#EXTHTTP:">(line);
}

// How many key=value pairs `text` holds: the attributes of a header line.
template <typename CharT>
std::size_t CountPairs(View<CharT> text) noexcept {
    std::size_t pairs = 0;
    for (std::size_t at = 1; at < text.size(); ++at) {
        pairs += text[at] == CharT('=') && IsKeyChar(text[at - 1]);
    }
    return pairs;
}

// A TXT address's "$label" suffix: a '$' that starts no ${placeholder}.
template <typename CharT>
bool HasAddressLabel(View<CharT> address) noexcept {
    for (std::size_t at = address.find(CharT('$')); at != View<CharT>::npos;
         at = address.find(CharT('$'), at + 1)) {
        if (at + 1 == address.size() || address[at + 1] != CharT('{')) {
            return true;
        }
    }
    return false;
}

// The text inside a pair of double quotes that encloses it whole, else the
// text as it is.
template <typename CharT>
View<CharT> Unquoted(View<CharT> text) noexcept {
    if (text.size() < 2 || text.front() != CharT('"') || text.back() != CharT('"')) {
        return text;
    }
    const View<CharT> inside = Part(text, 1, text.size() - 2);
    return inside.find(CharT('"')) == View<CharT>::npos ? Trim(inside) : text;
}

template <typename CharT>
constexpr bool IsSchemeChar(CharT c) noexcept {
    return IsInClass(c, kSchemeClass);
}

// Whether `text` starts with "scheme://".
template <typename CharT>
inline bool StartsWithScheme(View<CharT> text) noexcept {
    if (text.empty() || !IsAsciiLetter(text.front())) {
        return false;
    }
    std::size_t at = 1;
    while (at < text.size() && IsSchemeChar(text[at])) {
        ++at;
    }
    return at + 2 < text.size() && text[at] == CharT(':') && text[at + 1] == CharT('/') &&
           text[at + 2] == CharT('/');
}

// The address an M3U entry's next line gives, without enclosing quotes; the
// line comes trimmed. A line that starts with a URL scheme is one. Any other line is not
// when it holds a double quote, which an address writes %22 but the rest of
// an entry line broken in two holds, or when it is a placeholder in
// brackets: "[NO PUBLIC STREAM]", "<offline>", "(none)".
template <typename CharT>
bool ReadM3uAddress(View<CharT> line, View<CharT>& address) noexcept {
    const View<CharT> text = !line.empty() && line.front() == CharT('"') ? Unquoted(line) : line;
    if (StartsWithScheme(text)) {
        address = text;
        return true;
    }
    if (text.empty() || text.find(CharT('"')) != View<CharT>::npos) {
        return false;
    }
    const CharT first = text.front();
    const CharT last = text.back();
    if ((first == CharT('[') && last == CharT(']')) ||
        (first == CharT('<') && last == CharT('>')) ||
        (first == CharT('(') && last == CharT(')'))) {
        return false;
    }
    address = text;
    return true;
}

// Whether `text` starts with an IPv4 address and a port, optionally after
// '@': how multicast streams are often given, without a scheme.
template <typename CharT>
bool StartsWithHostAndPort(View<CharT> text) noexcept {
    std::size_t at = !text.empty() && text.front() == CharT('@') ? 1 : 0;
    for (int part = 0; part < 4; ++part) {
        const std::size_t digits = at;
        while (at < text.size() && at - digits < 3 && IsDigit(text[at])) {
            ++at;
        }
        const CharT next = part < 3 ? CharT('.') : CharT(':');
        if (at == digits || at >= text.size() || text[at] != next) {
            return false;
        }
        ++at;
    }
    const std::size_t port = at;
    while (at < text.size() && IsDigit(text[at])) {
        ++at;
    }
    return at != port && (at == text.size() || text[at] == CharT('/'));
}

// A TXT channel: name, comma, then an address that starts with "scheme://",
// or is an IPv4 address and a port, either in double quotes or not. The
// comma is the last one before the address, so names may hold commas. The
// line comes trimmed.
template <typename CharT>
bool ReadTxtChannel(View<CharT> line, View<CharT>& name, View<CharT>& address) noexcept {
    const auto split = [&](std::size_t at) {
        View<CharT> before = TrimEnd(Part(line, 0, at));
        if (!before.empty() && before.back() == CharT('"')) {
            at = before.size() - 1;
            before = TrimEnd(Part(before, 0, at));
        }
        if (before.empty() || before.back() != CharT(',')) {
            return false;
        }
        name = TrimEnd(Part(before, 0, before.size() - 1));
        address = Unquoted(Part(line, at));
        return true;
    };
    for (std::size_t at = 0;
         (at = text::FindUnits(line.data(), at, line.size(), CharT(':'))) < line.size(); ++at) {
        if (at + 2 >= line.size() || line[at + 1] != CharT('/') || line[at + 2] != CharT('/')) {
            continue;
        }
        std::size_t scheme = at;
        while (scheme > 0 && IsSchemeChar(line[scheme - 1])) {
            --scheme;
        }
        if (StartsWithScheme(Part(line, scheme)) && split(scheme)) {
            return true;
        }
    }
    const std::size_t comma = line.rfind(CharT(','));
    if (comma == View<CharT>::npos) {
        return false;
    }
    const View<CharT> after = TrimStart(Part(line, comma + 1));
    const std::size_t at = line.size() - after.size();
    return StartsWithHostAndPort(Unquoted(Trim(after))) && split(at);
}

// The first of the addresses a TXT channel gives as "url1#url2#url3": a '#'
// followed by a scheme starts a backup. `rest` is what follows the '#',
// empty when there is no backup.
template <typename CharT>
View<CharT> FirstTxtAddress(View<CharT> addresses, View<CharT>& rest) noexcept {
    for (std::size_t at = addresses.find(CharT('#')); at != View<CharT>::npos;
         at = addresses.find(CharT('#'), at + 1)) {
        if (StartsWithScheme(Part(addresses, at + 1))) {
            rest = Part(addresses, at + 1);
            return TrimEnd(Part(addresses, 0, at));
        }
    }
    rest = {};
    return addresses;
}

// A TXT comment: a line whose first character is '#'. After a blank, a '#'
// begins a name or a group.
template <typename CharT>
constexpr bool IsTxtComment(View<CharT> line) noexcept {
    return !line.empty() && line.front() == CharT('#');
}

// A group heading of a TXT list, "group,#genre#": the group, trimmed, is
// what comes before the marker.
template <typename CharT>
bool ReadTxtHeading(View<CharT> line, View<CharT>& group) noexcept {
    const std::size_t at = FindFolded(line, ",#genre#");
    if (at == View<CharT>::npos) {
        return false;
    }
    group = Trim(Part(line, 0, at));
    return true;
}

// A DPL line without the header before it: an entry line, "1*file*...", or
// the list's name, "playname=...".
template <typename CharT>
bool IsDplLine(View<CharT> line) noexcept {
    std::size_t at = 0;
    while (at < line.size() && IsDigit(line[at])) {
        ++at;
    }
    if (at == 0 || at >= line.size() || line[at] != CharT('*')) {
        return StartsWithFolded(line, std::string_view("playname="));
    }
    const std::size_t key = ++at;
    while (at < line.size() && IsAsciiLetter(line[at])) {
        ++at;
    }
    return at != key && at < line.size() && line[at] == CharT('*');
}

// The name a DPL file entry without a title gets: its address's last path
// segment, without query or fragment; the whole address when it has none.
template <typename CharT>
View<CharT> LastPathSegment(View<CharT> address) noexcept {
    View<CharT> path = address;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == CharT('?') || path[i] == CharT('#')) {
            path = Part(path, 0, i);
            break;
        }
    }
    const auto isSlash = [](CharT c) { return c == CharT('/') || c == CharT('\\'); };
    while (!path.empty() && isSlash(path.back())) {
        path.remove_suffix(1);
    }
    std::size_t start = path.size();
    while (start > 0 && !isSlash(path[start - 1])) {
        --start;
    }
    const View<CharT> segment = Trim(Part(path, start));
    return segment.empty() ? Trim(address) : segment;
}

}  // namespace extended
}  // namespace playlist
