/*
 * Turns a file's bytes into a pane's UTF-16 text and back, a piece at a time. On the way in, the
 * first bytes wait until the byte-order mark is settled; that picks one decoder, whose units then
 * pass through a scratch buffer, the line-break rules and the length budget into the caller's
 * string. This state carries over between calls, so pieces must come in file order and the final
 * one must say so, even if it is empty. On the way out, the encoder's mark and the encoded pieces
 * go to a callback.
 */
#include "platform/PaneText.h"

#include <algorithm>
#include <cstdint>

#include "platform/Errors.h"
#include "platform/HugePages.h"

namespace platform {

namespace {

// Bytes decoded at a time, so that scratch text stays small.
constexpr std::size_t kPiece = std::size_t{1} << 20;

}  // namespace

void Utf16BytesDecoder::Decode(std::string_view bytes, bool last, std::u16string& out) {
    seen_ += bytes.size();
    // The count spans calls, so a lone byte is caught even when it came earlier and the final
    // piece is empty.
    if (last && seen_ == 1) {
        throw DecodeError();
    }
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    // A byte left from the previous piece is the first half of a unit: little-endian 41 00 42,
    // then 00, gives 0x0041 from the first call and 0x0042 from the second.
    if (oddByte_ && !bytes.empty()) {
        out.push_back(Unit(*oddByte_, in[0]));
        oddByte_.reset();
        i = 1;
    }
    const std::size_t pairs = (bytes.size() - i) / 2;
    const std::size_t at = out.size();
    out.resize(at + pairs);
    for (std::size_t k = 0; k < pairs; ++k, i += 2) {
        out[at + k] = Unit(in[i], in[i + 1]);
    }
    if (i < bytes.size()) {
        oddByte_ = in[i];
    }
}

// Start() sets either decoder_ or utf16_, never both; once mark_ is set, Feed() can rely on one of
// them.
class PaneTextDecoder::Impl {
  public:
    Impl(std::string_view codePage, std::size_t maxUnits, std::uint64_t expectedBytes)
        : codePage_(codePage), budget_(maxUnits), expectedBytes_(expectedBytes) {}

    void Decode(std::string_view bytes, bool last, std::u16string& out) {
        if (!mark_) {
            const std::optional<ByteOrderMark> mark = sniff_.Take(bytes, last);
            if (!mark) {
                return;
            }
            Start(*mark);
            Reserve(out);
            // The end is not announced here: the Feed() below follows and passes `last` on, even
            // with nothing left in `bytes`.
            Feed(sniff_.Head().substr(MarkSize(*mark)), false, out);
        }
        Feed(bytes, last, out);
        // Room reserved for a text that ended early at a NUL is given back; a
        // text near its reserved size is not copied again.
        if (last && out.capacity() / 4 > out.size()) {
            out.shrink_to_fit();
        }
    }

  private:
    void Start(ByteOrderMark mark) {
        mark_ = mark;
        switch (mark) {
            case ByteOrderMark::kUtf8:
                decoder_ = std::make_unique<TextDecoder>("UTF-8", OnInvalid::kThrow);
                break;
            case ByteOrderMark::kUtf16Le:
            case ByteOrderMark::kUtf16Be:
                utf16_.emplace(mark == ByteOrderMark::kUtf16Le);
                break;
            case ByteOrderMark::kNone:
                decoder_ = std::make_unique<TextDecoder>(codePage_);
                break;
        }
    }

    // Room for the whole text at once when the file's size tells its length
    // (line breaks made CR LF may still add some).
    void Reserve(std::u16string& out) const {
        // Counts one unit a byte, or one for two bytes of UTF-16, plus a sixteenth: 3200 bytes of
        // UTF-16 ask for 1600 + 100 units. An unknown size, 0, reserves nothing.
        std::uint64_t units = expectedBytes_;
        if (utf16_) {
            units /= 2;
        }
        units += units / 16;
        const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(
            units, std::min<std::uint64_t>(budget_.Capacity(), SIZE_MAX / 4)));
        if (out.capacity() < room) {
            ReserveOnHugePages(out, room);
        }
    }

    void Feed(std::string_view bytes, bool last, std::u16string& out) {
        // After the first NUL nothing is kept, but marked UTF-8 is still
        // checked to its end.
        if (breaks_.Ended() && *mark_ != ByteOrderMark::kUtf8) {
            return;
        }
        // Runs once even for empty `bytes`, so that the decoder still hears of the end. Of several
        // pieces, the final one alone carries `last`.
        do {
            const std::string_view piece = bytes.substr(0, kPiece);
            bytes.remove_prefix(piece.size());
            seen_ += piece.size();
            scratch_.clear();
            if (utf16_) {
                utf16_->Decode(piece, last && bytes.empty(), scratch_);
            } else {
                decoder_->Decode(piece, last && bytes.empty(), scratch_);
            }
            breaks_.Feed(scratch_, [&](std::u16string_view run) { Append(run, out); });
        } while (!bytes.empty());
    }

    void Append(std::u16string_view text, std::u16string& out) {
        // Taken before the buffer grows, so a text over the limit costs no further allocation;
        // units added by the break rules count too.
        budget_.Take(text.size());
        if (text.size() > out.capacity() - out.size()) {
            Grow(out, out.size() + text.size());
        }
        out.append(text);
    }

    // Past the reserved room: grow to the length the bytes read so far
    // promise for the whole file, or by half when its size is unknown.
    void Grow(std::u16string& out, std::size_t needed) const {
        std::uint64_t target = out.capacity() + out.capacity() / 2;
        // With 1,000,000 bytes expected, 100,000 read and 110,000 units kept, the ratio is 1.1 and
        // the target 1,122,000 units plus the slack.
        if (expectedBytes_ > seen_ && seen_ > 0) {
            const double perByte = static_cast<double>(out.size()) / static_cast<double>(seen_);
            target =
                static_cast<std::uint64_t>(perByte * static_cast<double>(expectedBytes_) * 1.02) +
                kGrowthSlack;
        }
        target = std::min<std::uint64_t>(target, budget_.Capacity());
        // `needed` wins over a low estimate: seen_ already counts the whole current piece, while
        // `out` still lacks the run about to be appended.
        ReserveOnHugePages(out, static_cast<std::size_t>(std::max<std::uint64_t>(target, needed)));
    }

    static constexpr std::uint64_t kGrowthSlack = 16 * 1024;

    std::string codePage_;
    text::UnitBudget budget_;
    std::uint64_t expectedBytes_;
    std::optional<ByteOrderMark> mark_;  // once the first bytes have told
    MarkSniff sniff_;
    std::unique_ptr<TextDecoder> decoder_;
    std::optional<Utf16BytesDecoder> utf16_;
    PaneLineBreaks<char16_t> breaks_;
    std::u16string scratch_;
    std::uint64_t seen_ = 0;  // bytes after the mark
};

PaneTextDecoder::PaneTextDecoder(std::string_view codePage, std::size_t maxUnits,
                                 std::uint64_t expectedBytes)
    : impl_(std::make_unique<Impl>(codePage, maxUnits, expectedBytes)) {}

PaneTextDecoder::~PaneTextDecoder() = default;

void PaneTextDecoder::Decode(std::string_view bytes, bool last, std::u16string& out) {
    impl_->Decode(bytes, last, out);
}

void EncodePaneText(std::u16string_view text, TextEncoder& encoder,
                    const std::function<void(std::string_view)>& write) {
    if (text.empty()) {
        return;
    }
    constexpr std::size_t kUnits = 256 * 1024;
    std::string bytes(encoder.Mark());
    bytes.reserve(kUnits * 4);
    while (!text.empty()) {
        const std::u16string_view piece = text.substr(0, kUnits);
        text.remove_prefix(piece.size());
        // The mark is already in `bytes`, so it goes out in the same write as the first piece.
        encoder.Encode(piece, text.empty(), bytes);
        write(bytes);
        bytes.clear();
    }
}

std::u16string TextFromFileBytes(std::string_view bytes, std::string_view codePage) {
    std::u16string text;
    PaneTextDecoder decoder(codePage, std::numeric_limits<std::size_t>::max(), bytes.size());
    decoder.Decode(bytes, true, text);
    return text;
}

std::string FileBytesFromText(std::u16string_view text, std::string_view codePage) {
    TextEncoder encoder(codePage);
    std::string bytes;
    if (!text.empty()) {
        // Room for one byte a unit; text that takes more makes the string grow.
        bytes.reserve(encoder.Mark().size() + text.size());
    }
    EncodePaneText(text, encoder, [&bytes](std::string_view piece) { bytes.append(piece); });
    return bytes;
}

}  // namespace platform
