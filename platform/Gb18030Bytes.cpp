#include "platform/Gb18030Bytes.h"

#include <cctype>
#include <cstring>
#include <memory>

#include "platform/Gb18030Guess.h"
#include "platform/Utf8Text.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace platform {
namespace {

constexpr unsigned kLeads = 0xFE - 0x81 + 1;
constexpr unsigned kTrails = 0xFF - 0x40;  // 0x40..0xFE, 0x7F among them though never valid

constexpr bool IsLead(unsigned char c) noexcept {
    return c >= 0x81 && c <= 0xFE;
}

constexpr std::size_t CodeIndex(unsigned char lead, unsigned char trail) noexcept {
    return (lead - 0x81u) * kTrails + (trail - 0x40u);
}

// A byte below 0x30 is never part of a longer character: the converters
// give it out on its own whatever came before it.
constexpr bool StandsAlone(unsigned char c) noexcept {
    return c < 0x30;
}

// What goes to the converters from where they are needed: up to and
// including the next byte that stands alone, which ends whatever character
// came before it; `through` when one came, so the converters are done.
struct ConverterSpan {
    std::size_t taken;
    bool through;
};

ConverterSpan SpanForConverters(std::string_view bytes) noexcept {
    std::size_t end = 0;
    while (end < bytes.size() && !StandsAlone(static_cast<unsigned char>(bytes[end]))) {
        ++end;
    }
    const bool through = end < bytes.size();
    return {through ? end + 1 : end, through};
}

constexpr bool IsSurrogate(char16_t unit) noexcept {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// A table entry not yet looked up, and one that goes through the converters.
constexpr std::uint8_t kUnknown = 0;
constexpr std::uint8_t kThrough = 0xFF;
constexpr std::uint8_t kSame = 1;  // Gb18030Bytes: the code comes back as it was

// Output gathered on the stack and appended to a string in large pieces:
// a character at a time, appending would cost a check of room each. Where
// the next byte goes is the caller's to hold, so that it stays in a register
// while bytes are written.
class Gathered {
  public:
    static constexpr std::size_t kSlack = 16;

    explicit Gathered(std::string& out) noexcept : out_(out) {}
    Gathered(const Gathered&) = delete;
    Gathered& operator=(const Gathered&) = delete;

    char* Start() noexcept { return room_; }
    // Where to write from `to` on, with room for kSlack bytes at least.
    char* Room(char* to) { return to > room_ + kRoom ? Flush(to) : to; }
    // Appends what was written before `to`; writing starts again.
    char* Flush(char* to) {
        out_.append(room_, static_cast<std::size_t>(to - room_));
        return room_;
    }

  private:
    static constexpr std::size_t kRoom = 8192;
    std::string& out_;
    char room_[kRoom + kSlack + 1];
};

// Copies the ASCII at `pos` on, up to the first byte that is not ASCII or
// the end; returns where it stopped.
[[gnu::always_inline]] inline std::size_t CopyAscii(const char* data, std::size_t pos,
                                                    std::size_t size, Gathered& out, char*& to) {
    // Between two characters of a name: nothing to copy.
    if (pos < size && static_cast<unsigned char>(data[pos]) >= 0x80) {
        return pos;
    }
#ifdef __SSE2__
    while (pos + 16 <= size) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
        to = out.Room(to);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), block);
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(block));
        if (mask != 0) {
            const auto n = static_cast<std::size_t>(__builtin_ctz(mask));
            to += n;
            return pos + n;
        }
        to += 16;
        pos += 16;
    }
#endif
    while (pos < size && static_cast<unsigned char>(data[pos]) < 0x80) {
        to = out.Room(to);
        *to++ = data[pos++];
    }
    return pos;
}

}  // namespace

bool IsGb18030CodePage(std::string_view codePage) noexcept {
    std::string name;
    for (const char c : codePage) {
        if (c != '-' && c != '_') {
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return name == "GB18030";
}

Gb18030Bytes::Gb18030Bytes(std::string_view codePage)
    : same_(new std::uint8_t[kLeads * kTrails]()),
      decoder_(codePage),
      encoder_(codePage),
      probeDecoder_(codePage),
      probeEncoder_(codePage) {}

Gb18030Bytes::~Gb18030Bytes() = default;

// Whether the converters give the code back as it was, asked on first use
// as Gb18030ToUtf8's codes are.
inline bool Gb18030Bytes::IsSame(unsigned char lead, unsigned char trail) {
    if (trail < 0x40 || trail == 0xFF) {
        return false;
    }
    std::uint8_t& same = same_[CodeIndex(lead, trail)];
    if (same == kUnknown) [[unlikely]] {
        const char code[] = {static_cast<char>(lead), static_cast<char>(trail)};
        probeText_.clear();
        probeDecoder_.Decode(std::string_view(code, 2), true, probeText_);
        probeBytes_.clear();
        probeEncoder_.Encode(probeText_, true, probeBytes_);
        same = probeBytes_ == std::string_view(code, 2) ? kSame : kThrough;
    }
    return same == kSame;
}

std::size_t Gb18030Bytes::Convert(std::string_view bytes, bool last, std::string& out) {
    const auto [taken, through] = SpanForConverters(bytes);
    text_.clear();
    decoder_.Decode(bytes.substr(0, taken), last && !through, text_);
    encoder_.Encode(text_, last && !through, out);
    converting_ = !through;
    return taken;
}

void Gb18030Bytes::Decode(std::string_view bytes, bool last, std::string& out) {
    std::size_t pos = 0;
    if (converting_) {
        pos = Convert(bytes, last, out);
    } else if (leadHeld_) {
        if (bytes.empty() && !last) {
            return;
        }
        leadHeld_ = false;
        if (!bytes.empty() &&
            IsSame(static_cast<unsigned char>(lead_), static_cast<unsigned char>(bytes.front()))) {
            out += lead_;
            out += bytes.front();
            pos = 1;
        } else {
            // The lead goes to the converters with what follows it.
            text_.clear();
            decoder_.Decode(std::string_view(&lead_, 1), false, text_);
            encoder_.Encode(text_, false, out);
            pos = Convert(bytes, last, out);
        }
    }
    const char* const data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t run = pos;
    while (pos < size) {
        // Between two characters of a name there is no ASCII to pass.
        if (static_cast<unsigned char>(data[pos]) < 0x80) {
            pos += AsciiPrefix(bytes.substr(pos));
            if (pos == size) {
                break;
            }
        }
        const auto lead = static_cast<unsigned char>(data[pos]);
        if (IsLead(lead) && pos + 1 < size &&
            IsSame(lead, static_cast<unsigned char>(data[pos + 1]))) {
            pos += 2;
            continue;
        }
        out.append(data + run, pos - run);
        if (IsLead(lead) && pos + 1 == size && !last) {
            lead_ = data[pos];
            leadHeld_ = true;
            return;
        }
        pos += Convert(bytes.substr(pos), last, out);
        run = pos;
    }
    out.append(data + run, pos - run);
}

Gb18030ToUtf8::Gb18030ToUtf8() : Gb18030ToUtf8(Gb18030CodePage()) {}

Gb18030ToUtf8::Gb18030ToUtf8(std::string_view codePage)
    : twoBytes_(new Utf8Char[kLeads * kTrails]()),
      decoder_(codePage),
      probe_(codePage),
      utf8_("UTF-8") {}

Gb18030ToUtf8::~Gb18030ToUtf8() = default;

// Looked up on first use: a list holds few of the 24,000 codes, and asking
// the converters for all of them would cost more than a short list takes.
inline const Gb18030ToUtf8::Utf8Char* Gb18030ToUtf8::LookUp(unsigned char lead,
                                                            unsigned char trail) {
    if (trail < 0x40 || trail == 0xFF) {
        return nullptr;
    }
    Utf8Char& c = twoBytes_[CodeIndex(lead, trail)];
    if (c.length == kUnknown) [[unlikely]] {
        const char code[] = {static_cast<char>(lead), static_cast<char>(trail)};
        Fill(c, std::string_view(code, 2));
    }
    return c.length != kThrough ? &c : nullptr;
}

const Gb18030ToUtf8::Utf8Char* Gb18030ToUtf8::LookUpFour(const char* code) {
    std::uint32_t key;
    std::memcpy(&key, code, sizeof key);
    auto [at, added] = fourBytes_.try_emplace(key, Utf8Char{});
    if (added) {
        Fill(at->second, std::string_view(code, 4));
    }
    return at->second.length != kThrough ? &at->second : nullptr;
}

// Its own character, alone: not U+FFFD for bytes that do not decode.
void Gb18030ToUtf8::Fill(Utf8Char& c, std::string_view code) {
    const std::uint64_t replaced = probe_.Replaced();
    text_.clear();
    probe_.Decode(code, true, text_);
    c.length = kThrough;
    if (probe_.Replaced() != replaced || text_.empty() || text_.front() < 0x80 ||
        text_.size() != (IsSurrogate(text_.front()) ? 2 : 1)) {
        return;
    }
    std::string utf8;
    utf8_.Encode(text_, true, utf8);
    if (utf8.size() <= sizeof c.bytes) {
        std::memcpy(c.bytes, utf8.data(), utf8.size());
        c.length = static_cast<std::uint8_t>(utf8.size());
    }
}

void Gb18030ToUtf8::Through(std::string_view bytes, bool last, std::string& out) {
    text_.clear();
    decoder_.Decode(bytes, last, text_);
    utf8_.Encode(text_, last, out);
}

std::size_t Gb18030ToUtf8::Convert(std::string_view bytes, bool last, std::string& out) {
    const auto [taken, through] = SpanForConverters(bytes);
    Through(bytes.substr(0, taken), last && !through, out);
    converting_ = !through;
    return taken;
}

void Gb18030ToUtf8::Decode(std::string_view bytes, bool last, std::string& out) {
    std::size_t pos = 0;
    if (converting_) {
        pos = Convert(bytes, last, out);
    } else if (leadHeld_) {
        if (bytes.empty() && !last) {
            return;
        }
        leadHeld_ = false;
        const Utf8Char* c = bytes.empty() ? nullptr
                                          : LookUp(static_cast<unsigned char>(lead_),
                                                   static_cast<unsigned char>(bytes.front()));
        if (c != nullptr) {
            out.append(c->bytes, c->length);
            pos = 1;
        } else {
            Through(std::string_view(&lead_, 1), false, out);
            pos = Convert(bytes, last, out);
        }
    }
    const char* const data = bytes.data();
    const std::size_t size = bytes.size();
    Gathered gathered(out);
    char* to = gathered.Start();
    while (pos < size) {
        pos = CopyAscii(data, pos, size, gathered, to);
        if (pos == size) {
            break;
        }
        const auto lead = static_cast<unsigned char>(data[pos]);
        if (IsLead(lead) && pos + 1 < size) {
            const auto second = static_cast<unsigned char>(data[pos + 1]);
            const Utf8Char* c = nullptr;
            std::size_t length = 2;
            if (second >= '0' && second <= '9') {
                // Four bytes: a digit second and fourth.
                if (pos + 3 < size && IsLead(static_cast<unsigned char>(data[pos + 2])) &&
                    data[pos + 3] >= '0' && data[pos + 3] <= '9') {
                    c = LookUpFour(data + pos);
                    length = 4;
                }
            } else {
                c = LookUp(lead, second);
            }
            if (c != nullptr) {
                to = gathered.Room(to);
                std::memcpy(to, c->bytes, sizeof c->bytes);
                to += c->length;
                pos += length;
                continue;
            }
        }
        to = gathered.Flush(to);
        if (IsLead(lead) && pos + 1 == size && !last) {
            lead_ = data[pos];
            leadHeld_ = true;
            return;
        }
        pos += Convert(bytes.substr(pos), last, out);
    }
    gathered.Flush(to);
}

Utf8ToGb18030::Utf8ToGb18030(std::string_view codePage)
    : bmp_(new Gb18030Char[0x10000]()), encoder_(codePage), probe_(codePage), back_(codePage) {}

Utf8ToGb18030::~Utf8ToGb18030() = default;

// Looked up on first use, as Gb18030ToUtf8's codes are.
inline const Utf8ToGb18030::Gb18030Char* Utf8ToGb18030::LookUp(char16_t unit) {
    Gb18030Char& c = bmp_[unit];
    if (c.length == kUnknown) [[unlikely]] {
        if (IsSurrogate(unit)) {
            c.length = kThrough;
        } else {
            Fill(c, std::u16string_view(&unit, 1));
        }
    }
    return c.length != kThrough ? &c : nullptr;
}

const Utf8ToGb18030::Gb18030Char* Utf8ToGb18030::LookUpBeyond(char32_t c) {
    auto [at, added] = beyondBmp_.try_emplace(c, Gb18030Char{});
    if (added) {
        const char16_t pair[] = {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
                                 static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
        Fill(at->second, std::u16string_view(pair, 2));
    }
    return at->second.length != kThrough ? &at->second : nullptr;
}

// Bytes that decode to the character again: never its substitute.
void Utf8ToGb18030::Fill(Gb18030Char& c, std::u16string_view units) {
    probeBytes_.clear();
    probe_.Encode(units, true, probeBytes_);
    units_.clear();
    back_.Decode(probeBytes_, true, units_);
    c.length = kThrough;
    if (!probeBytes_.empty() && probeBytes_.size() <= sizeof c.bytes && units_ == units) {
        std::memcpy(c.bytes, probeBytes_.data(), probeBytes_.size());
        c.length = static_cast<std::uint8_t>(probeBytes_.size());
    }
}

void Utf8ToGb18030::Through(std::string_view text, bool last, std::string& out) {
    // One character, or what is left of one at the end: its unit or units.
    units_.clear();
    const auto b = [&](std::size_t i) { return static_cast<char32_t>(text[i] & 0x3F); };
    const auto lead = static_cast<unsigned char>(text.front());
    const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (lead < 0xC2 || lead > 0xF4 || text.size() < length) {
        units_ += u'\uFFFD';
    } else if (length == 2) {
        units_ += static_cast<char16_t>((lead & 0x1F) << 6 | b(1));
    } else if (length == 3) {
        units_ += static_cast<char16_t>((lead & 0x0F) << 12 | b(1) << 6 | b(2));
    } else {
        const char32_t c = ((lead & 0x07) << 18 | b(1) << 12 | b(2) << 6 | b(3)) - 0x10000;
        units_ += static_cast<char16_t>(0xD800 + (c >> 10));
        units_ += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
    // Each goes alone, so a lone half is the substitute whatever follows it.
    encoder_.Encode(units_, true, out);
    static_cast<void>(last);
}

void Utf8ToGb18030::Encode(std::string_view text, bool last, std::string& out) {
    const auto lengthOf = [](unsigned char lead) -> std::size_t {
        return lead < 0xC2 || lead > 0xF4 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    };
    std::size_t pos = 0;
    if (cutSize_ != 0) {
        const std::size_t length = lengthOf(static_cast<unsigned char>(cut_[0]));
        const std::size_t taken = std::min(length - cutSize_, text.size());
        std::memcpy(cut_ + cutSize_, text.data(), taken);
        cutSize_ += taken;
        pos = taken;
        if (cutSize_ < length && !last) {
            return;
        }
        Through(std::string_view(cut_, cutSize_), last, out);
        cutSize_ = 0;
    }
    const char* const data = text.data();
    const std::size_t size = text.size();
    Gathered gathered(out);
    char* to = gathered.Start();
    while (pos < size) {
        pos = CopyAscii(data, pos, size, gathered, to);
        if (pos == size) {
            break;
        }
        const auto lead = static_cast<unsigned char>(data[pos]);
        const std::size_t length = lengthOf(lead);
        if (pos + length <= size && length > 1) {
            const auto b = [&](std::size_t i) {
                return static_cast<char32_t>(data[pos + i] & 0x3F);
            };
            const Gb18030Char* c =
                length == 2 ? LookUp(static_cast<char16_t>((lead & 0x1F) << 6 | b(1)))
                : length == 3
                    ? LookUp(static_cast<char16_t>((lead & 0x0F) << 12 | b(1) << 6 | b(2)))
                    : nullptr;
            if (length == 4) {
                const char32_t beyond = (lead & 0x07) << 18 | b(1) << 12 | b(2) << 6 | b(3);
                if (beyond >= 0x10000 && beyond <= 0x10FFFF) {
                    c = LookUpBeyond(beyond);
                }
            }
            if (c != nullptr) {
                to = gathered.Room(to);
                std::memcpy(to, c->bytes, sizeof c->bytes);
                to += c->length;
                pos += length;
                continue;
            }
        }
        to = gathered.Flush(to);
        if (pos + length > size) {
            if (!last) {
                cutSize_ = size - pos;
                std::memcpy(cut_, data + pos, cutSize_);
                return;
            }
            Through(text.substr(pos), last, out);
            return;
        }
        Through(text.substr(pos, length), last, out);
        pos += length;
    }
    gathered.Flush(to);
}

}  // namespace platform
