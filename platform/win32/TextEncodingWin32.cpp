#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <limits>
#include <optional>
#include <stdexcept>

#include "platform/ByteOrderMark.h"
#include "platform/Errors.h"
#include "platform/PaneText.h"
#include "platform/TextEncoding.h"
#include "platform/TextEncodingImpl.h"
#include "platform/Utf8Text.h"
#include "platform/win32/Handle.h"

// Code pages through MultiByteToWideChar and WideCharToMultiByte. UTF-8 is
// checked by the text layer's own decoder first, so that ill-formed bytes
// are replaced and counted exactly as on every other system; UTF-16 goes by
// hand, as the system's converters take it only from managed code.

namespace platform {

namespace {

constexpr UINT kUtf16Le = 1200;
constexpr UINT kUtf16Be = 1201;
constexpr UINT kGb18030 = 54936;
constexpr char16_t kReplacement = u'\uFFFD';

// Lower case, without the separators names are written with in different
// places ("UTF-8", "utf8", "Shift_JIS", "ISO-8859-5").
std::string Folded(std::string_view name) {
    std::string folded;
    for (const char c : name) {
        if (c != '-' && c != '_' && c != ' ' && c != '.') {
            // std::tolower is undefined for negative values other than EOF, and bytes above 0x7F
            // are negative where char is signed.
            folded.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        }
    }
    return folded;
}

struct Alias {
    std::string_view name;  // folded
    UINT page;
};

// Names NumberedPage cannot work out, as none is a bare number or starts with a prefix it knows.
constexpr Alias kAliases[] = {
    {"utf8", CP_UTF8}, {"utf16le", kUtf16Le}, {"utf16be", kUtf16Be}, {"gb18030", kGb18030},
    {"gbk", 936},      {"gb2312", 936},       {"euccn", 936},        {"big5", 950},
    {"shiftjis", 932}, {"sjis", 932},         {"eucjp", 20932},      {"euckr", 51949},
    {"koi8r", 20866},  {"koi8u", 21866},      {"usascii", 20127},    {"ascii", 20127},
    {"latin1", 28591}, {"macintosh", 10000},  {"tis620", 874},       {"ansix3.41968", 20127},
};

// "windows-1252", "cp1252", "ibm866", "1252"; ISO-8859-n by its system number.
std::optional<UINT> NumberedPage(const std::string& folded) {
    // The empty prefix takes a bare number. A name that is nothing but a prefix, or that folds to
    // nothing, gives no page, and neither does trailing text: "cp1252" gives 1252, "cp1252x" fails
    // at `end == last`.
    for (const std::string_view prefix : {"windows", "cp", "ibm", ""}) {
        if (!folded.starts_with(prefix) || folded.size() == prefix.size()) {
            continue;
        }
        UINT page = 0;
        const char* first = folded.data() + prefix.size();
        const char* last = folded.data() + folded.size();
        const auto [end, error] = std::from_chars(first, last, page);
        if (error == std::errc() && end == last) {
            return page;
        }
    }
    // "ISO-8859-5" arrives as "iso88595": what follows the first seven characters is the part, 5,
    // and gives 28595. Parts 0 and 17 are refused.
    if (folded.starts_with("iso8859")) {
        UINT part = 0;
        const char* last = folded.data() + folded.size();
        const auto [end, error] = std::from_chars(folded.data() + 7, last, part);
        if (error == std::errc() && end == last && part >= 1 && part <= 16) {
            return 28590 + part;
        }
    }
    return std::nullopt;
}

// The system's number for a code page's name; std::invalid_argument for a
// name it has no converter for.
UINT CodePageNumber(std::string_view codePage) {
    if (codePage.empty()) {
        throw std::invalid_argument("No code page given");
    }
    const std::string folded = Folded(codePage);
    std::optional<UINT> page;
    for (const Alias& alias : kAliases) {
        if (alias.name == folded) {
            page = alias.page;
        }
    }
    if (!page) {
        page = NumberedPage(folded);
    }
    // The two UTF-16 pages skip the system's check because the classes below convert them by hand.
    // Any other number, from an alias or from the name itself, must pass it.
    if (page && (*page == kUtf16Le || *page == kUtf16Be || ::IsValidCodePage(*page))) {
        return *page;
    }
    throw std::invalid_argument("Unknown code page \"" + std::string(codePage) + "\"");
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Appends what MultiByteToWideChar makes of `bytes` (all whole characters).
void AppendDecoded(UINT page, DWORD flags, std::string_view bytes, std::u16string& out) {
    // The system call fails on a length of 0, which strict decoding would take for ill-formed
    // bytes.
    if (bytes.empty()) {
        return;
    }
    const int size = static_cast<int>(bytes.size());
    const std::size_t at = out.size();
    // No code page makes more than one unit of a byte.
    out.resize(at + bytes.size());
    // wchar_t is 16 bits wide on Windows, so the system can write straight into the new tail of
    // `out`.
    auto* target = reinterpret_cast<wchar_t*>(out.data() + at);
    const int units = ::MultiByteToWideChar(page, flags, bytes.data(), size, target, size);
    // Cuts the tail to what was written. A failed call gives 0, so `out` is back at its former
    // length before DecodeError is thrown.
    out.resize(at + static_cast<std::size_t>(std::max(units, 0)));
    if (units == 0 && (flags & MB_ERR_INVALID_CHARS) != 0) {
        throw DecodeError();
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Decoding

class SystemDecoder final : public TextDecoder::Impl {
  public:
    SystemDecoder(UINT page, bool strict) : page_(page), strict_(strict), utf8_(strict) {
        CPINFO info{};
        // When GetCPInfo fails, maxCharSize_ stays 1 and, GB18030 apart, each byte is taken as a
        // whole character.
        if (page_ != kUtf16Le && page_ != kUtf16Be && ::GetCPInfo(page_, &info)) {
            maxCharSize_ = info.MaxCharSize;
        }
    }

    void Decode(std::string_view bytes, bool last, std::u16string& out) override {
        if (page_ == CP_UTF8) {
            checked_.clear();
            utf8_.Decode(bytes, last, checked_);
            // Assigned rather than added, since utf8_ keeps the count for this page itself.
            replaced_ = utf8_.Replaced();
            AppendDecoded(CP_UTF8, 0, checked_, out);
        } else if (page_ == kUtf16Le || page_ == kUtf16Be) {
            DecodeUtf16(bytes, last, out);
        } else {
            DecodeCodePage(bytes, last, out);
        }
    }

  private:
    // Unpaired surrogates are replaced and counted, as other systems' UTF-16
    // converters do.
    void DecodeUtf16(std::string_view bytes, bool last, std::u16string& out) {
        held_.append(bytes);
        const auto* in = reinterpret_cast<const unsigned char*>(held_.data());
        const bool little = page_ == kUtf16Le;
        const auto unit = [&](std::size_t i) {
            return static_cast<char16_t>(little ? in[i] | (in[i + 1] << 8)
                                                : (in[i] << 8) | in[i + 1]);
        };
        std::size_t i = 0;
        for (; i + 1 < held_.size(); i += 2) {
            const char16_t c = unit(i);
            if (IsHighSurrogate(c)) {
                // Fewer than four bytes are left, so the second unit is incomplete. With 3D D8 00
                // in little-endian order all three bytes stay held; if this was the last piece,
                // D83D is replaced as two bytes and the odd 00 below as one.
                if (i + 3 >= held_.size()) {
                    if (!last) {
                        break;  // its pair may come with the next piece
                    }
                } else if (IsLowSurrogate(unit(i + 2))) {
                    out.push_back(c);
                    out.push_back(unit(i + 2));
                    // Together with the loop's own step this passes over the four bytes of the
                    // pair.
                    i += 2;
                    continue;
                }
            }
            if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
                Invalid(2, out);
            } else {
                out.push_back(c);
            }
        }
        // Keeps only an odd byte or a high surrogate still waiting, so held_ starts on a unit
        // boundary at the next call.
        held_.erase(0, i);
        if (last && !held_.empty()) {
            Invalid(held_.size(), out);
            held_.clear();
        }
    }

    void DecodeCodePage(std::string_view bytes, bool last, std::u16string& out) {
        if (!held_.empty()) {
            held_.append(bytes);
            bytes = held_;
        }
        const std::size_t whole = last ? bytes.size() : WholeCharacters(bytes);
        const std::string_view ready = bytes.substr(0, whole);
        // A copy, because `bytes` may be a view of held_, which is assigned below.
        const std::string rest(bytes.substr(whole));
        // A lenient decoder tries the whole piece in one strict call and goes character by
        // character only when that is refused. TryStrict leaves `out` as it was then, so nothing
        // is appended twice.
        if (strict_) {
            AppendDecoded(page_, MB_ERR_INVALID_CHARS, ready, out);
        } else if (!TryStrict(ready, out)) {
            DecodeCounting(ready, out);
        }
        held_ = rest;
    }

    bool TryStrict(std::string_view bytes, std::u16string& out) {
        const std::size_t at = out.size();
        try {
            AppendDecoded(page_, MB_ERR_INVALID_CHARS, bytes, out);
            return true;
        } catch (const DecodeError&) {
            out.resize(at);
            return false;
        }
    }

    // The system replaces what does not decode its own way; each character
    // that the strict conversion refuses counts its bytes as replaced.
    void DecodeCounting(std::string_view bytes, std::u16string& out) {
        while (!bytes.empty()) {
            // In the last piece a character may be cut short, and its lead then promises more
            // bytes than there are; remove_prefix must not go past the end.
            const std::size_t length = std::min(CharLength(bytes), bytes.size());
            const std::string_view one = bytes.substr(0, length);
            if (!TryStrict(one, out)) {
                replaced_ += length;
                const std::size_t at = out.size();
                AppendDecoded(page_, 0, one, out);
                // A refused character leaves at least one unit in the result, even when the system
                // gives nothing for it.
                if (out.size() == at) {
                    out.push_back(kReplacement);
                }
            }
            bytes.remove_prefix(length);
        }
    }

    // Bytes of the character `bytes` starts with, as far as its lead tells.
    std::size_t CharLength(std::string_view bytes) const {
        const auto lead = static_cast<unsigned char>(bytes[0]);
        // The second byte tells the length: 81 30 begins a four-byte character, 81 40 is a
        // two-byte one. `bytes` must not be empty.
        if (page_ == kGb18030) {
            if (lead < 0x81 || lead == 0xFF || bytes.size() < 2) {
                return 1;
            }
            const auto second = static_cast<unsigned char>(bytes[1]);
            return second >= 0x30 && second <= 0x39 ? 4 : 2;
        }
        if (maxCharSize_ == 2 && ::IsDBCSLeadByteEx(page_, lead)) {
            return 2;
        }
        return 1;
    }

    // How many bytes at the start of `bytes` are whole characters, so that
    // one cut at the end waits for the next piece.
    std::size_t WholeCharacters(std::string_view bytes) const {
        if (maxCharSize_ <= 1 && page_ != kGb18030) {
            return bytes.size();
        }
        // Goes from the front, because a trail byte can have the value of a lead byte and the end
        // alone does not show where a character starts.
        std::size_t at = 0;
        while (at < bytes.size()) {
            const std::size_t rest = bytes.size() - at;
            // CharLength would call this lone byte a character of length 1, so it has to be caught
            // first.
            if (page_ == kGb18030 && rest == 1 && static_cast<unsigned char>(bytes[at]) >= 0x81) {
                return at;  // a lead whose second byte is still to come
            }
            const std::size_t length = CharLength(bytes.substr(at));
            if (length > rest) {
                return at;
            }
            at += length;
        }
        return at;
    }

    // Puts in one replacement character however many bytes are bad, but counts the bytes. A strict
    // decoder throws before either happens.
    void Invalid(std::size_t bytes, std::u16string& out) {
        if (strict_) {
            throw DecodeError();
        }
        out.push_back(kReplacement);
        replaced_ += bytes;
    }

    UINT page_;
    bool strict_;
    UINT maxCharSize_ = 1;
    Utf8Decoder utf8_;
    std::string checked_;
    std::string held_;
};

std::unique_ptr<TextDecoder::Impl> TextDecoder::Impl::Open(std::string_view codePage, bool strict) {
    return std::make_unique<SystemDecoder>(CodePageNumber(codePage), strict);
}

// ---------------------------------------------------------------------------
// Encoding

class SystemEncoder final : public TextEncoder::Impl {
  public:
    explicit SystemEncoder(UINT page) : page_(page) {
        if (CPINFO info{}; ::GetCPInfo(page, &info) && info.MaxCharSize > 0) {
            maxCharSize_ = info.MaxCharSize;
        }
        if (page == CP_UTF8) {
            mark_ = kUtf8Mark;
        } else if (page == kUtf16Le) {
            mark_ = kUtf16LeMark;
        } else if (page == kUtf16Be) {
            mark_ = kUtf16BeMark;
        }
    }

    std::string_view Mark() const noexcept override { return mark_; }

    void Encode(std::u16string_view given, bool last, std::string& out) override {
        std::u16string_view text = given;
        std::u16string joined;
        if (held_ != 0) {
            joined.push_back(held_);
            joined.append(text);
            text = joined;
            held_ = 0;
        }
        if (!last && !text.empty() && IsHighSurrogate(text.back())) {
            held_ = text.back();  // its pair may come with the next piece
            text.remove_suffix(1);
        }
        // Substitutes count where they stand in the text given; a held unit
        // at its start.
        const auto substituted = [&](std::size_t i) {
            Substituted(given, joined.empty() || i == 0 ? i : i - 1);
        };
        if (page_ == kUtf16Le || page_ == kUtf16Be) {
            EncodeUtf16(text, out, substituted);
            return;
        }
        if (text.empty()) {
            return;
        }
        // Best-fit mapping and the code page's own substitute for the rest.
        const auto* source = reinterpret_cast<const wchar_t*>(text.data());
        const int units = static_cast<int>(text.size());
        const std::size_t at = out.size();
        BOOL usedDefault = FALSE;
        BOOL* const tellDefault = TellsDefaultUse() ? &usedDefault : nullptr;
        // Into room for the most a unit can take, in one pass; asking the
        // size first would convert the whole piece twice.
        std::size_t room = text.size() * maxCharSize_;
        int written = 0;
        if (room <= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
            out.resize(at + room);
            written = ::WideCharToMultiByte(page_, 0, source, units, out.data() + at,
                                            static_cast<int>(room), nullptr, tellDefault);
        }
        if (written == 0) {
            room = static_cast<std::size_t>(std::max(
                ::WideCharToMultiByte(page_, 0, source, units, nullptr, 0, nullptr, nullptr), 0));
            out.resize(at + room);
            written = ::WideCharToMultiByte(page_, 0, source, units, out.data() + at,
                                            static_cast<int>(room), nullptr, tellDefault);
        }
        out.resize(at + static_cast<std::size_t>(std::max(written, 0)));
        if (written == 0) {
            throw std::runtime_error("Text conversion failed: error " +
                                     std::to_string(::GetLastError()));
        }
        if (page_ == CP_UTF8) {
            CountUnpaired(text, substituted);
        } else if (usedDefault) {
            CountDefaults(text, substituted);
        }
    }

  private:
    // The system says whether it wrote the default character for all code
    // pages but UTF-8 and those it converts by state or by algorithm.
    bool TellsDefaultUse() const noexcept {
        switch (page_) {
            case CP_UTF8:
            case CP_UTF7:
            case 42:
            case 50220:
            case 50221:
            case 50222:
            case 50225:
            case 50227:
            case 50229:
            case 52936:
            case kGb18030:
                return false;
            default:
                return page_ < 57002 || page_ > 57011;
        }
    }

    // UTF-8 has every character; the system writes U+FFFD for an unpaired
    // surrogate.
    template <typename Substituted>
    static void CountUnpaired(std::u16string_view text, Substituted substituted) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
                ++i;
            } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
                substituted(i);
            }
        }
    }

    // Which characters got the default character, one at a time: only text
    // that had one comes here.
    template <typename Substituted>
    void CountDefaults(std::u16string_view text, Substituted substituted) const {
        char bytes[16];
        for (std::size_t i = 0; i < text.size();) {
            // Every code page asked here holds the ASCII characters.
            if (text[i] < 0x80) {
                ++i;
                continue;
            }
            const std::size_t length =
                IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2
                                                                                               : 1;
            BOOL usedDefault = FALSE;
            ::WideCharToMultiByte(page_, 0, reinterpret_cast<const wchar_t*>(text.data() + i),
                                  static_cast<int>(length), bytes, sizeof bytes, nullptr,
                                  &usedDefault);
            if (usedDefault) {
                substituted(i);
            }
            i += length;
        }
    }

    template <typename Substituted>
    void EncodeUtf16(std::u16string_view text, std::string& out, Substituted substituted) {
        const auto put = [&](char16_t c) {
            const auto high = static_cast<char>(c >> 8);
            const auto low = static_cast<char>(c & 0xFF);
            out.push_back(page_ == kUtf16Le ? low : high);
            out.push_back(page_ == kUtf16Le ? high : low);
        };
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char16_t c = text[i];
            if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
                put(c);
                put(text[++i]);
            } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
                put(kReplacement);
                substituted(i);
            } else {
                put(c);
            }
        }
    }

    UINT page_;
    std::size_t maxCharSize_ = 4;
    // Stays empty for pages other than UTF-8 and UTF-16. Encode never writes it; the caller gets
    // it from Mark().
    std::string_view mark_;
    char16_t held_ = 0;
};

std::unique_ptr<TextEncoder::Impl> TextEncoder::Impl::Open(std::string_view codePage) {
    return std::make_unique<SystemEncoder>(CodePageNumber(codePage));
}

// The system's ANSI code page, by a name the converters above take.
const std::string& SystemCodePage() {
    // Worked out once, at the first call, so the returned reference stays valid and later calls
    // give the same name.
    static const std::string codePage = [] {
        const UINT page = ::GetACP();
        if (page == CP_UTF8) {
            return std::string("UTF-8");
        }
        if (page == kGb18030) {
            return std::string("GB18030");
        }
        // NumberedPage reads this form back: 1252 becomes "windows-1252", which folds to
        // "windows1252" and gives 1252 again.
        return "windows-" + std::to_string(page);
    }();
    return codePage;
}

// Compares page numbers, not spellings, so "utf8", "UTF-8" and "cp65001" all count. An empty or
// unknown name gives false instead of an exception.
bool IsUtf8(std::string_view codePage) {
    try {
        return CodePageNumber(codePage) == CP_UTF8;
    } catch (const std::invalid_argument&) {
        return false;
    }
}

}  // namespace platform
