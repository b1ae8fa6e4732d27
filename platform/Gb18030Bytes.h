#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/TextEncoding.h"

// Lists read and saved in GB18030 need not become text in between: every
// marker and separator of the three forms is ASCII that GB18030 never uses
// inside a character (no byte of a character past ASCII is below 0x30), so
// the exact rules can run on the bytes. What the bytes must be for that is
// what decoding them and encoding the text again would make of them. The
// extended rules look back over letters and digits and trim wide blanks,
// whose bytes GB18030 uses inside other characters: they read UTF-8 that
// tables make of the bytes, and what they write goes back the same way.

namespace platform {

// Whether `codePage` names GB18030 itself (not GBK or code page 936, which
// hold less and substitute more).
bool IsGb18030CodePage(std::string_view codePage) noexcept;

// GB18030 bytes, piece by piece, as the GB18030 decoder followed by the
// GB18030 encoder would give them back: ASCII and the two-byte characters
// that come back unchanged are copied as they are, and only the rest (four
// bytes, bytes that do not decode) goes through the converters, up to the
// next byte that always stands for itself.
class Gb18030Bytes {
  public:
    // `codePage` is one IsGb18030CodePage() accepts.
    explicit Gb18030Bytes(std::string_view codePage);
    ~Gb18030Bytes();
    Gb18030Bytes(const Gb18030Bytes&) = delete;
    Gb18030Bytes& operator=(const Gb18030Bytes&) = delete;

    // Appends the bytes for `bytes` to `out`; `last` says no bytes follow.
    // At most four bytes come of each byte given, and of one held back.
    void Decode(std::string_view bytes, bool last, std::string& out);

    // How many bytes so far did not decode and became U+FFFD's bytes.
    std::uint64_t Replaced() const noexcept { return decoder_.Replaced(); }

  private:
    // Through the converters: `bytes` up to and with the first that stands
    // for itself; returns how many were taken.
    std::size_t Convert(std::string_view bytes, bool last, std::string& out);

    bool IsSame(unsigned char lead, unsigned char trail);

    std::unique_ptr<std::uint8_t[]> same_;  // for each two-byte code, once asked
    TextDecoder decoder_;
    TextEncoder encoder_;
    TextDecoder probeDecoder_;  // ask for codes, so that decoder_ counts only the input's
    TextEncoder probeEncoder_;
    std::u16string probeText_;
    std::string probeBytes_;
    std::u16string text_;
    bool converting_ = false;  // the converters hold a character's start
    char lead_ = 0;            // a two-byte lead the last piece ended with
    bool leadHeld_ = false;
};

// GB18030 bytes as UTF-8 text, as the code page's decoder followed by the
// UTF-8 encoder would give them, for readers that stay in UTF-8: ASCII is
// copied, the two-byte characters are looked up, and only the rest (four
// bytes, bytes that do not decode) goes through the converters. Nothing is
// lost on the way: GB18030 decodes to no unpaired surrogate.
class Gb18030ToUtf8 {
  public:
    // In Gb18030CodePage().
    Gb18030ToUtf8();
    // `codePage` is GB18030 or GBK.
    explicit Gb18030ToUtf8(std::string_view codePage);
    ~Gb18030ToUtf8();
    Gb18030ToUtf8(const Gb18030ToUtf8&) = delete;
    Gb18030ToUtf8& operator=(const Gb18030ToUtf8&) = delete;

    // Appends the text of `bytes` to `out`; `last` says no bytes follow. At
    // most three bytes come of each byte given, and of one held back.
    void Decode(std::string_view bytes, bool last, std::string& out);

    std::uint64_t Replaced() const noexcept { return decoder_.Replaced(); }

    // A code's character in UTF-8, once looked up.
    struct Utf8Char {
        char bytes[4];
        std::uint8_t length;
    };

  private:
    const Utf8Char* LookUp(unsigned char lead, unsigned char trail);
    const Utf8Char* LookUpFour(const char* code);
    void Fill(Utf8Char& c, std::string_view code);
    std::size_t Convert(std::string_view bytes, bool last, std::string& out);
    void Through(std::string_view bytes, bool last, std::string& out);

    std::unique_ptr<Utf8Char[]> twoBytes_;
    std::unordered_map<std::uint32_t, Utf8Char> fourBytes_;  // the few a list holds
    TextDecoder decoder_;
    TextDecoder probe_;  // looks codes up, so that decoder_ counts only the input's
    TextEncoder utf8_;
    std::u16string text_;
    bool converting_ = false;
    char lead_ = 0;
    bool leadHeld_ = false;
};

// A lone second half of a pair in UTF-8 text that Utf8ToGb18030 reads.
inline constexpr std::string_view kUtf8LoneHalf = "\xED\xB0\x80";

// UTF-8 text as GB18030 bytes, as the UTF-8 decoder followed by the code
// page's encoder would give them: ASCII is copied, characters up to U+FFFF
// are looked up, the rest goes through the encoder. A surrogate written as
// its three bytes (ED A0..BF xx) stands for that unit alone, which the
// encoder writes as its substitute: how a result that cut a character
// beyond U+FFFF in two says so in UTF-8.
class Utf8ToGb18030 {
  public:
    // `codePage` is one IsGb18030CodePage() accepts.
    explicit Utf8ToGb18030(std::string_view codePage);
    ~Utf8ToGb18030();
    Utf8ToGb18030(const Utf8ToGb18030&) = delete;
    Utf8ToGb18030& operator=(const Utf8ToGb18030&) = delete;

    // Appends the bytes of `text` to `out`; `last` says no text follows. A
    // character cut at the end of `text` is completed by the next call.
    void Encode(std::string_view text, bool last, std::string& out);

    // A character's GB18030 bytes, four at most, once looked up.
    struct Gb18030Char {
        char bytes[4];
        std::uint8_t length;
    };

  private:
    const Gb18030Char* LookUp(char16_t unit);
    const Gb18030Char* LookUpBeyond(char32_t c);
    void Fill(Gb18030Char& c, std::u16string_view units);
    void Through(std::string_view text, bool last, std::string& out);

    std::unique_ptr<Gb18030Char[]> bmp_;                   // for each unit up to U+FFFF
    std::unordered_map<char32_t, Gb18030Char> beyondBmp_;  // the few a list holds
    TextEncoder encoder_;
    TextEncoder probe_;  // looks units up, so that encoder_ counts only the text's substitutes
    TextDecoder back_;
    std::string probeBytes_;
    std::u16string units_;
    char cut_[4] = {};
    std::size_t cutSize_ = 0;
};

}  // namespace platform
