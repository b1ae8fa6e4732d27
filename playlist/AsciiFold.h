#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace playlist {

template <typename CharT>
constexpr bool IsAsciiLetter(CharT c) noexcept {
    return (c >= CharT('a') && c <= CharT('z')) || (c >= CharT('A') && c <= CharT('Z'));
}

// List markers (#EXTM3U, #EXTINF, #genre#...) match in any letter case. They
// are ASCII, so only the 26 ASCII letter pairs fold and every other character
// must be equal: no byte of a multi-byte UTF-8 character is ASCII, and no
// UTF-16 unit of a non-ASCII character is either.
template <typename CharT>
constexpr CharT FoldAscii(CharT c) noexcept {
    return (c >= CharT('a') && c <= CharT('z')) ? static_cast<CharT>(c - CharT('a') + CharT('A'))
                                                : c;
}

// Whether `text` starts with the ASCII `marker`, letters folded.
template <typename CharT, typename MarkerT>
constexpr bool StartsWithFolded(std::basic_string_view<CharT> text,
                                std::basic_string_view<MarkerT> marker) noexcept {
    if (text.size() < marker.size()) {
        return false;
    }
    for (std::size_t i = 0; i < marker.size(); ++i) {
        if (FoldAscii(text[i]) != FoldAscii(static_cast<CharT>(marker[i]))) {
            return false;
        }
    }
    return true;
}

template <typename CharT>
constexpr bool StartsWithFolded(std::basic_string_view<CharT> text,
                                std::string_view marker) noexcept {
    return StartsWithFolded<CharT, char>(text, marker);
}

// A marker known when the program is built, for StartsWithFolded<"...">().
template <std::size_t N>
struct FoldedMarker {
    consteval FoldedMarker(const char (&text)[N]) { std::copy_n(text, N - 1, units); }
    static constexpr std::size_t size() noexcept { return N - 1; }
    char units[N - 1];
};

// The same comparison, eight bytes of text at a time, for the markers that
// every line or every attribute of a list is compared with. In each letter's
// place the 0x20 bit is set in both words, which makes only the letter's two
// cases equal; every other unit must be equal as it is.
template <FoldedMarker marker, typename CharT>
bool StartsWithFolded(std::basic_string_view<CharT> text) noexcept {
    constexpr std::size_t kSize = marker.size();
    constexpr std::size_t kStep = 8 / sizeof(CharT);
    using Word = std::array<CharT, kStep>;
    struct Words {
        std::uint64_t units;
        std::uint64_t letters;
    };
    constexpr auto kWords = [] {
        std::array<Words, (kSize + kStep - 1) / kStep> words{};
        for (std::size_t w = 0; w < words.size(); ++w) {
            Word units{};
            Word letters{};
            for (std::size_t i = 0; i < kStep && w * kStep + i < kSize; ++i) {
                const auto c = static_cast<CharT>(marker.units[w * kStep + i]);
                letters[i] = IsAsciiLetter(c) ? CharT(0x20) : CharT(0);
                units[i] = static_cast<CharT>(c | letters[i]);
            }
            words[w] = {std::bit_cast<std::uint64_t>(units), std::bit_cast<std::uint64_t>(letters)};
        }
        return words;
    }();
    if (text.size() < kSize) {
        return false;
    }
    for (std::size_t w = 0; w < kWords.size(); ++w) {
        Word units{};
        std::memcpy(units.data(), text.data() + w * kStep,
                    std::min(kStep, kSize - w * kStep) * sizeof(CharT));
        if ((std::bit_cast<std::uint64_t>(units) | kWords[w].letters) != kWords[w].units) {
            return false;
        }
    }
    return true;
}

// Where the ASCII `marker` first stands in `text` from `from` on, letters
// folded, or npos. Its first character is found as it is, so it must not be
// a letter.
template <typename CharT, typename MarkerT>
constexpr std::size_t FindFolded(std::basic_string_view<CharT> text,
                                 std::basic_string_view<MarkerT> marker,
                                 std::size_t from = 0) noexcept {
    const auto first = static_cast<CharT>(marker.front());
    for (std::size_t at = text.find(first, from); at != text.npos; at = text.find(first, at + 1)) {
        if (StartsWithFolded(text.substr(at), marker)) {
            return at;
        }
    }
    return text.npos;
}

template <typename CharT>
constexpr std::size_t FindFolded(std::basic_string_view<CharT> text, std::string_view marker,
                                 std::size_t from = 0) noexcept {
    return FindFolded<CharT, char>(text, marker, from);
}

}  // namespace playlist
