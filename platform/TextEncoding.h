#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

// Conversion between bytes and UTF-16 text. Code pages are named as ICU or
// glibc's iconv name them ("UTF-8", "GB18030", "windows-1252", "KOI8-T", ...):
// ICU serves every code page it knows, iconv the rest. A name neither knows
// throws std::invalid_argument.

namespace platform {

// What a decoder does with bytes that do not decode.
enum class OnInvalid {
    kReplace,  // each becomes U+FFFD
    kThrow,    // DecodeError
};

// Bytes to text, piece by piece: a character cut between two pieces is
// completed by the next one.
class TextDecoder {
  public:
    explicit TextDecoder(std::string_view codePage, OnInvalid onInvalid = OnInvalid::kReplace);
    ~TextDecoder();
    TextDecoder(const TextDecoder&) = delete;
    TextDecoder& operator=(const TextDecoder&) = delete;

    // Appends the text of `bytes` to `out`; `last` says no bytes follow, so an
    // unfinished character at the end is an undecodable one.
    void Decode(std::string_view bytes, bool last, std::u16string& out);

    // How many bytes so far did not decode and were replaced.
    std::uint64_t Replaced() const noexcept;

    // Each system's converters (TextEncodingImpl.h).
    class Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// What an encoder wrote as the code page's substitute: how many characters,
// and on how many lines (a line ends at CR or LF).
struct Substitutes {
    std::uint64_t characters = 0;
    std::uint64_t lines = 0;
    bool operator==(const Substitutes&) const = default;
};

// Text to bytes, piece by piece. Every character the code page cannot hold
// (unpaired surrogates, default-ignorable characters included) becomes the
// code page's substitute; encoding never fails, and the substitutes are
// counted.
class TextEncoder {
  public:
    explicit TextEncoder(std::string_view codePage);
    ~TextEncoder();
    TextEncoder(const TextEncoder&) = delete;
    TextEncoder& operator=(const TextEncoder&) = delete;

    // The byte-order mark a file in this code page starts with: EF BB BF for
    // UTF-8, FF FE / FE FF for UTF-16LE / BE, empty for every other.
    std::string_view Mark() const noexcept;

    // Appends the bytes of `text` to `out`; `last` says no text follows (a
    // high surrogate waiting for its pair is then substituted).
    void Encode(std::u16string_view text, bool last, std::string& out);

    // What was written as the substitute so far.
    Substitutes Substituted() const noexcept;

    // Each system's converters (TextEncodingImpl.h).
    class Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// The character set of the user's locale (nl_langinfo(CODESET) of the
// environment's LC_CTYPE), "UTF-8" for the C/POSIX locale.
const std::string& SystemCodePage();

// UTF-8 and UTF-16 of the same text, no mark added; an ill-formed sequence
// becomes U+FFFD.
std::u16string Utf16FromUtf8(std::string_view utf8);
std::string Utf8FromUtf16(std::u16string_view text);

}  // namespace platform
