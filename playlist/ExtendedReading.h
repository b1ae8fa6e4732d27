#pragma once

// The extended reading: lists as people actually keep them. M3U entry lines
// with a duration other than -1, attributes and blanks; TXT lists of
// name,address lines; DPL files without titles. Each function looks at one
// line and works the same over UTF-8 (char) and UTF-16 (char16_t) text.

#include <cstddef>
#include <string_view>
#include <vector>

#include "playlist/AsciiFold.h"

namespace playlist {

// How a source is read. The exact reading is the default everywhere.
enum class TReading { rdExact, rdExtended };
using enum TReading;

// What a conversion read, and what the extended reading left out of the
// result or could not carry into it; the exact reading only counts entries.
struct ReadReport {
    // How many line numbers of channels left out are kept.
    static constexpr std::size_t kLeftOutLinesKept = 5;

    std::size_t entries = 0;                // entries written to the result
    std::size_t entriesWithoutAddress = 0;  // next entry or the end came before an address
    std::size_t unreadableLines = 0;        // neither entry, address, heading, comment nor blank
    std::size_t extraAddresses = 0;         // backup sources after an entry's address

    // What the result's format cannot hold, of the entries written: each
    // counts the entries that had it, request headers count their lines.
    std::size_t droppedGroups = 0;          // group-title, #EXTGRP or a heading, into DPL
    std::size_t droppedLogos = 0;           // tvg-logo
    std::size_t droppedEpgIds = 0;          // tvg-id
    std::size_t droppedCatchups = 0;        // catchup, catchup-source, catchup-days...
    std::size_t droppedRequestHeaders = 0;  // #EXTVLCOPT http-user-agent, -referrer, -origin

    // 1-based source lines of the first channels left out, in order.
    std::vector<std::size_t> leftOutLines{};

    // Channels missing from the result: entries without an address and lines
    // that could not be read, which may each have been one.
    std::size_t ChannelsLeftOut() const noexcept { return entriesWithoutAddress + unreadableLines; }
    // Everything passed over, extra addresses (which lose nothing) included.
    std::size_t LeftOut() const noexcept { return ChannelsLeftOut() + extraAddresses; }
    std::size_t Dropped() const noexcept {
        return droppedGroups + droppedLogos + droppedEpgIds + droppedCatchups +
               droppedRequestHeaders;
    }
    bool operator==(const ReadReport&) const = default;
};

namespace extended {

template <typename CharT>
using View = std::basic_string_view<CharT>;

template <typename CharT>
constexpr bool IsAsciiLetter(CharT c) noexcept {
    return (c >= CharT('a') && c <= CharT('z')) || (c >= CharT('A') && c <= CharT('Z'));
}

template <typename CharT>
constexpr bool IsDigit(CharT c) noexcept {
    return c >= CharT('0') && c <= CharT('9');
}

// Blanks are the ASCII ones plus no-break space, ideographic space and the
// byte-order mark, which lists carry where a file was joined to another.
// Length in units of the blank at the start or the end, 0 when none.
inline std::size_t BlankAtStart(View<char16_t> text) noexcept {
    if (text.empty()) {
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
    return text.empty() ? 0 : BlankAtStart(text.substr(text.size() - 1));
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
        if (text.starts_with(blank)) {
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
        if (text.ends_with(blank)) {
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
View<CharT> Trim(View<CharT> text) noexcept {
    text = TrimStart(text);
    for (std::size_t n; (n = BlankAtEnd(text)) != 0;) {
        text.remove_suffix(n);
    }
    return text;
}

// The first comma outside double quotes. Quotes left open mean the quoting
// cannot be trusted, and the last comma is the better guess.
template <typename CharT>
std::size_t SeparatorComma(View<CharT> text) noexcept {
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == CharT('"')) {
            quoted = !quoted;
        } else if (text[i] == CharT(',') && !quoted) {
            return i;
        }
    }
    return quoted ? text.rfind(CharT(',')) : View<CharT>::npos;
}

template <typename CharT>
constexpr bool IsKeyChar(CharT c) noexcept {
    return IsAsciiLetter(c) || IsDigit(c) || c == CharT('-') || c == CharT('_');
}

// Length of the key="value" pairs at the start of `text`, each followed by
// blanks and an optional comma: some lists put attributes after the comma.
template <typename CharT>
std::size_t LeadingPairs(View<CharT> text) noexcept {
    std::size_t end = 0;
    for (;;) {
        std::size_t at = text.size() - TrimStart(text.substr(end)).size();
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
        at = text.size() - TrimStart(text.substr(close + 1)).size();
        if (at < text.size() && text[at] == CharT(',')) {
            ++at;
        }
        end = at;
    }
}

// The quoted value of `key` among attributes, if it is there.
template <typename CharT>
bool AttributeValue(View<CharT> attributes, std::string_view key, View<CharT>& value) noexcept {
    for (std::size_t open = attributes.find(CharT('=')); open != View<CharT>::npos;
         open = attributes.find(CharT('='), open + 1)) {
        if (open < key.size()) {
            continue;
        }
        const std::size_t at = open - key.size();
        if (!StartsWithFolded(attributes.substr(at), key)) {
            continue;
        }
        const bool startsKey = at == 0 || !IsKeyChar(attributes[at - 1]);
        if (!startsKey || open + 1 >= attributes.size() || attributes[open] != CharT('=') ||
            attributes[open + 1] != CharT('"')) {
            continue;
        }
        const std::size_t close = attributes.find(CharT('"'), open + 2);
        if (close != View<CharT>::npos) {
            value = attributes.substr(open + 2, close - open - 2);
            return true;
        }
    }
    return false;
}

// An entry line: "#EXTINF:" after optional blanks (letters in any case), a
// duration, attributes, a comma and the name. Sets `name` to the trimmed
// name, or to tvg-name when the name is empty.
template <typename CharT>
bool ReadM3uEntry(View<CharT> line, View<CharT>& name) noexcept {
    constexpr std::string_view kEntry = "#EXTINF:";
    line = TrimStart(line);
    if (!StartsWithFolded(line, kEntry)) {
        return false;
    }
    View<CharT> rest = TrimStart(line.substr(kEntry.size()));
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
    rest.remove_prefix(at);

    View<CharT> attributes;
    View<CharT> tail = rest;
    if (const std::size_t comma = SeparatorComma(rest); comma != View<CharT>::npos) {
        attributes = rest.substr(0, comma);
        tail = rest.substr(comma + 1);
    }
    const std::size_t pairs = LeadingPairs(tail);
    name = Trim(tail.substr(pairs));
    if (name.empty()) {
        View<CharT> value;
        if (AttributeValue(attributes, "tvg-name", value) ||
            AttributeValue(tail.substr(0, pairs), "tvg-name", value)) {
            name = Trim(value);
        }
    }
    return true;
}

template <typename CharT>
constexpr bool IsSchemeChar(CharT c) noexcept {
    return IsAsciiLetter(c) || IsDigit(c) || c == CharT('+') || c == CharT('-') || c == CharT('.');
}

// A TXT channel: name, comma, then an address that starts with "scheme://".
// The comma is the last one before the scheme, so names may hold commas.
template <typename CharT>
bool ReadTxtChannel(View<CharT> line, View<CharT>& name, View<CharT>& address) noexcept {
    constexpr CharT kSlashes[] = {CharT(':'), CharT('/'), CharT('/')};
    const View<CharT> slashes(kSlashes, 3);
    for (std::size_t at = line.find(slashes); at != View<CharT>::npos;
         at = line.find(slashes, at + 1)) {
        std::size_t scheme = at;
        while (scheme > 0 && IsSchemeChar(line[scheme - 1])) {
            --scheme;
        }
        if (scheme == at || !IsAsciiLetter(line[scheme])) {
            continue;
        }
        const View<CharT> before = Trim(line.substr(0, scheme));
        if (before.empty() || before.back() != CharT(',')) {
            continue;
        }
        name = Trim(before.substr(0, before.size() - 1));
        address = Trim(line.substr(scheme));
        return true;
    }
    return false;
}

// A group heading of a TXT list: "group,#genre#".
template <typename CharT>
bool IsTxtGroup(View<CharT> line) noexcept {
    return FindFolded(line, ",#genre#") != View<CharT>::npos;
}

// The name a DPL file entry without a title gets: its address's last path
// segment, without query or fragment; the whole address when it has none.
template <typename CharT>
View<CharT> LastPathSegment(View<CharT> address) noexcept {
    View<CharT> path = address;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == CharT('?') || path[i] == CharT('#')) {
            path = path.substr(0, i);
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
    const View<CharT> segment = Trim(path.substr(start));
    return segment.empty() ? Trim(address) : segment;
}

}  // namespace extended
}  // namespace playlist
