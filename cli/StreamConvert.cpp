#include "cli/StreamConvert.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "platform/Errors.h"
#include "platform/TextEncoding.h"
#include "platform/Utf8Text.h"
#include "playlist/LineConverter.h"
#include "playlist/LineSplitter.h"
#include "text/LineEnds.h"

namespace cli {
namespace {

using playlist::LineConverter;
using playlist::LineSplitter;

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

enum class Mark { kNone, kUtf8, kUtf16Le, kUtf16Be };

template <typename CharT>
using DecodeFn = std::function<void(std::string_view, bool, std::basic_string<CharT>&)>;

// UTF-16 after its mark, by hand: the text layer's converters would replace
// unpaired surrogates, and the window keeps them.
class Utf16Decoder {
  public:
    explicit Utf16Decoder(bool littleEndian) noexcept : littleEndian_(littleEndian) {}

    void Decode(std::string_view bytes, bool last, std::u16string& out) {
        seen_ += bytes.size();
        if (last && seen_ == 1) {
            throw platform::DecodeError();
        }
        const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
        std::size_t i = 0;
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
            oddByte_ = in[i];  // a trailing odd byte at the very end is ignored
        }
    }

  private:
    char16_t Unit(unsigned char first, unsigned char second) const noexcept {
        return static_cast<char16_t>(littleEndian_ ? first | (second << 8) : (first << 8) | second);
    }

    bool littleEndian_;
    std::optional<unsigned char> oddByte_;
    std::size_t seen_ = 0;
};

// Collects result lines, each followed by CR LF, and hands them to the sink
// in large pieces: as they are for UTF-8 (CharT char), through the encoder
// for UTF-16 text.
template <typename CharT>
class LineWriter {
  public:
    LineWriter(ByteSink& sink, platform::TextEncoder* encoder, std::size_t capacity)
        : sink_(sink), encoder_(encoder), buffer_(new CharT[capacity]), capacity_(capacity) {}

    template <typename... Pieces>
    void operator()(Pieces... pieces) {
        const std::size_t length = (pieces.size() + ... + 0) + 2;
        if (size_ + length > capacity_) {
            Flush(false);
            if (length > capacity_) {
                // A line longer than the buffer goes out piece by piece: a
                // copy of it would double the memory a long line costs.
                started_ = true;
                WriteMark();
                (Pass(pieces), ...);
                Pass(text::CrLf<CharT>());
                return;
            }
        }
        CharT* out = buffer_.get() + size_;
        ((out = Copy(out, pieces)), ...);
        Copy(out, text::CrLf<CharT>());
        size_ += length;
        started_ = true;
    }

    // Hands over what is held; `last` also ends the encoder's text.
    void Flush(bool last) {
        if (started_) {
            WriteMark();
        }
        if constexpr (sizeof(CharT) == 1) {
            if (size_ != 0) {
                sink_.Write(std::string_view(buffer_.get(), size_));
            }
        } else {
            if (size_ != 0 || (last && started_)) {
                bytes_.clear();
                encoder_->Encode(std::u16string_view(buffer_.get(), size_), last, bytes_);
                sink_.Write(bytes_);
            }
        }
        size_ = 0;
    }

  private:
    void WriteMark() {
        if (!markWritten_) {
            markWritten_ = true;
            if constexpr (sizeof(CharT) == 1) {
                sink_.Write(kUtf8Mark);
            } else {
                sink_.Write(encoder_->Mark());
            }
        }
    }

    // Writes `piece` past the buffer, encoded a buffer's length at a time.
    void Pass(std::basic_string_view<CharT> piece) {
        if constexpr (sizeof(CharT) == 1) {
            if (!piece.empty()) {
                sink_.Write(piece);
            }
        } else {
            for (std::size_t at = 0; at < piece.size(); at += capacity_) {
                bytes_.clear();
                encoder_->Encode(piece.substr(at, capacity_), false, bytes_);
                sink_.Write(bytes_);
            }
        }
    }

    static CharT* Copy(CharT* out, std::basic_string_view<CharT> piece) noexcept {
        // Empty pieces (an address without a substitute before it) may have no data.
        if (!piece.empty()) {
            std::memcpy(out, piece.data(), piece.size() * sizeof(CharT));
        }
        return out + piece.size();
    }

    ByteSink& sink_;
    platform::TextEncoder* encoder_;
    std::unique_ptr<CharT[]> buffer_;
    std::size_t capacity_;
    std::size_t size_ = 0;
    std::string bytes_;
    bool started_ = false;
    bool markWritten_ = false;
};

// Makes room in the line buffer for the next decoding of at most `need`
// units. A long unfinished line of a file of known size gets room for the
// `remaining` bytes at once: growing copies a line, and while it is copied it
// is held twice; room never written to costs no memory. The room a long line
// took is given back once the line is gone.
template <typename CharT>
void MakeRoom(std::basic_string<CharT>& buffer, std::size_t need, std::uint64_t remaining) {
    if (buffer.capacity() - buffer.size() >= 2 * need) {
        if (buffer.size() < need && buffer.capacity() > 8 * need) {
            buffer.shrink_to_fit();
            buffer.reserve(2 * need);
        }
        return;
    }
    const std::size_t doubled = std::max(buffer.size() + 2 * need, 2 * buffer.size());
    std::size_t wanted = doubled;
    if (buffer.size() >= need && remaining > 0) {
        wanted = static_cast<std::size_t>(
            std::min<std::uint64_t>(buffer.size() + remaining + 2 * need, buffer.max_size() / 2));
    }
    try {
        buffer.reserve(wanted);
    } catch (const std::exception&) {
        buffer.reserve(doubled);
    }
}

// Bytes, decoded piece by piece, split into lines and fed to the engine.
// Once the engine needs no more lines the rest is still decoded when the
// decoding is strict: the window refuses the whole file if any of it fails.
template <typename CharT>
StreamOutcome Pump(ByteSource& source, char* raw, std::size_t capacity, std::string_view bytes,
                   bool ended, const DecodeFn<CharT>& decode, bool strict,
                   LineWriter<CharT>& writer, playlist::TTargetFormat target,
                   playlist::TReading reading) {
    LineConverter<CharT> converter(target, reading);
    LineSplitter<CharT> lines;
    // The most units `capacity` bytes decode to: a U+FFFD's three UTF-8 bytes
    // for each invalid byte, with what an earlier piece left unfinished.
    const std::size_t need = 3 * capacity + 16;
    std::basic_string_view<CharT> line;
    bool longLineLast = false;
    for (;;) {
        std::basic_string<CharT>& buffer = lines.Buffer();
        if (!converter.WantsLines() || lines.Ended()) {
            if (!strict) {
                break;
            }
            lines.Discard();
            MakeRoom(buffer, need, 0);
        } else if (!longLineLast || buffer.capacity() - buffer.size() < need) {
            converter.Detach();
            lines.Compact();
            MakeRoom(buffer, need, source.Remaining() + bytes.size());
        }
        // Else the engine may keep the long line it was last given: while the
        // buffer has room, appending leaves the line where it is, so it need
        // not be copied.
        decode(bytes, ended, buffer);
        while (converter.WantsLines() && lines.Next(line)) {
            converter.Feed(line, writer);
            longLineLast = line.size() > capacity;
        }
        if (ended) {
            if (converter.WantsLines() && lines.Last(line)) {
                converter.Feed(line, writer);
            }
            break;
        }
        bytes = std::string_view(raw, source.Read(raw, capacity));
        ended = bytes.empty();
    }

    StreamOutcome outcome;
    outcome.kind = converter.SourceKind();
    outcome.skippedEntryLines = converter.SkippedEntryLines();
    try {
        outcome.notice = converter.Finish(writer);
    } catch (const playlist::EStringListError&) {
        writer.Flush(true);
        throw;
    }
    writer.Flush(true);
    outcome.report = converter.Report();
    return outcome;
}

Mark MarkOf(std::string_view head) noexcept {
    if (head.starts_with(kUtf8Mark)) {
        return Mark::kUtf8;
    }
    if (head.starts_with("\xFF\xFE")) {
        return Mark::kUtf16Le;
    }
    if (head.starts_with("\xFE\xFF")) {
        return Mark::kUtf16Be;
    }
    return Mark::kNone;
}

std::size_t MarkSize(Mark mark) noexcept {
    switch (mark) {
        case Mark::kNone:
            return 0;
        case Mark::kUtf8:
            return 3;
        case Mark::kUtf16Le:
        case Mark::kUtf16Be:
            return 2;
    }
    return 0;
}

}  // namespace

bool IsUtf8(std::string_view codePage) {
    const std::string name(codePage);
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name.c_str(), &status);
    if (U_FAILURE(status) || converter == nullptr) {
        return false;
    }
    const bool utf8 = ucnv_getType(converter) == UCNV_UTF8;
    ucnv_close(converter);
    return utf8;
}

StreamOutcome ConvertStream(ByteSource& source, ByteSink& sink, playlist::TTargetFormat target,
                            const Encodings& encodings, std::size_t bufferSize) {
    return ConvertStream(source, sink, target, encodings, playlist::rdExact, bufferSize);
}

StreamOutcome ConvertStream(ByteSource& source, ByteSink& sink, playlist::TTargetFormat target,
                            const Encodings& encodings, playlist::TReading reading,
                            std::size_t bufferSize) {
    bufferSize = std::max<std::size_t>(bufferSize, 4);
    // Both code pages are checked before the first byte is read.
    platform::TextEncoder encoder(encodings.output);
    std::optional<platform::TextDecoder> pageDecoder(std::in_place, encodings.input);
    const bool utf8Out = IsUtf8(encodings.output);

    // The mark needs the first three bytes, or the end before them.
    const auto raw = std::make_unique_for_overwrite<char[]>(bufferSize);
    std::size_t rawSize = 0;
    bool ended = false;
    while (rawSize < kUtf8Mark.size() && !ended) {
        const std::size_t n = source.Read(raw.get() + rawSize, bufferSize - rawSize);
        rawSize += n;
        ended = n == 0;
    }
    const Mark mark = MarkOf(std::string_view(raw.get(), rawSize));
    const std::string_view first(raw.get() + MarkSize(mark), rawSize - MarkSize(mark));

    const bool utf8In = mark == Mark::kUtf8 || (mark == Mark::kNone && IsUtf8(encodings.input));
    if (utf8In && utf8Out) {
        platform::Utf8Decoder decoder(mark == Mark::kUtf8);
        const DecodeFn<char> decode = [&decoder](std::string_view bytes, bool last,
                                                 std::string& out) {
            decoder.Decode(bytes, last, out);
        };
        LineWriter<char> writer(sink, nullptr, bufferSize);
        return Pump<char>(source, raw.get(), bufferSize, first, ended, decode, mark == Mark::kUtf8,
                          writer, target, reading);
    }

    DecodeFn<char16_t> decode;
    std::optional<Utf16Decoder> utf16;
    if (mark == Mark::kUtf8) {
        pageDecoder.emplace("UTF-8", platform::OnInvalid::kThrow);
    } else if (mark != Mark::kNone) {
        utf16.emplace(mark == Mark::kUtf16Le);
    }
    if (utf16) {
        decode = [&utf16](std::string_view bytes, bool last, std::u16string& out) {
            utf16->Decode(bytes, last, out);
        };
    } else {
        decode = [&pageDecoder](std::string_view bytes, bool last, std::u16string& out) {
            pageDecoder->Decode(bytes, last, out);
        };
    }
    LineWriter<char16_t> writer(sink, &encoder, bufferSize);
    return Pump<char16_t>(source, raw.get(), bufferSize, first, ended, decode, mark == Mark::kUtf8,
                          writer, target, reading);
}

}  // namespace cli
