#include "platform/Gb18030Bytes.h"

#include <array>
#include <cctype>

#include "platform/Utf8Text.h"

namespace platform {
namespace {

constexpr unsigned kLeads = 0xFE - 0x81 + 1;
constexpr unsigned kTrails = 0xFF - 0x40;  // 0x40..0xFE, 0x7F among them though never valid
using CodeBits = std::array<std::uint64_t, (kLeads * kTrails + 63) / 64>;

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

// Which two-byte codes the system's converters give back as they were:
// every one of them, decoded and encoded in one go with LFs between them.
CodeBits SameTwoBytes(std::string_view codePage) {
    std::string codes;
    codes.reserve(kLeads * kTrails * 3);
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            codes += static_cast<char>(lead);
            codes += static_cast<char>(trail);
            codes += '\n';
        }
    }
    std::u16string text;
    TextDecoder(codePage).Decode(codes, true, text);
    std::string back;
    TextEncoder(codePage).Encode(text, true, back);
    CodeBits same{};
    std::size_t at = 0;
    for (std::size_t code = 0; code < kLeads * kTrails; ++code) {
        const std::size_t end = back.find('\n', at);
        if (end == std::string::npos) {
            break;
        }
        if (back.compare(at, end - at, codes, code * 3, 2) == 0) {
            same[code / 64] |= std::uint64_t{1} << (code % 64);
        }
        at = end + 1;
    }
    return same;
}

bool IsSame(const std::uint64_t* same, unsigned char lead, unsigned char trail) noexcept {
    if (trail < 0x40 || trail == 0xFF) {
        return false;
    }
    const std::size_t code = CodeIndex(lead, trail);
    return (same[code / 64] >> (code % 64) & 1) != 0;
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

Gb18030Bytes::Gb18030Bytes(std::string_view codePage) : decoder_(codePage), encoder_(codePage) {
    // Worked out once: only GB18030 itself comes this way.
    static const CodeBits same = SameTwoBytes(codePage);
    sameTwoBytes_ = same.data();
}

std::size_t Gb18030Bytes::Convert(std::string_view bytes, bool last, std::string& out) {
    std::size_t end = 0;
    while (end < bytes.size() && !StandsAlone(static_cast<unsigned char>(bytes[end]))) {
        ++end;
    }
    const bool through = end < bytes.size();
    const std::size_t taken = through ? end + 1 : end;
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
        if (!bytes.empty() && IsSame(sameTwoBytes_, static_cast<unsigned char>(lead_),
                                     static_cast<unsigned char>(bytes.front()))) {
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
        pos += AsciiPrefix(bytes.substr(pos));
        if (pos == size) {
            break;
        }
        const auto lead = static_cast<unsigned char>(data[pos]);
        if (IsLead(lead) && pos + 1 < size &&
            IsSame(sameTwoBytes_, lead, static_cast<unsigned char>(data[pos + 1]))) {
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

}  // namespace platform
