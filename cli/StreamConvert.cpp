#include "cli/StreamConvert.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "cli/GuessingSource.h"
#include "platform/Errors.h"
#include "platform/Gb18030Bytes.h"
#include "platform/Gb18030Guess.h"
#include "platform/PaneText.h"
#include "platform/TextEncoding.h"
#include "platform/Utf8Text.h"
#include "playlist/LineConverter.h"
#include "playlist/LineSplitter.h"
#include "playlist/ResultSink.h"
#include "text/LineEnds.h"

namespace cli {
namespace {

using platform::ByteOrderMark;
using playlist::LineConverter;
using playlist::LineSplitter;

template <typename CharT>
using DecodeFn = std::function<void(std::string_view, bool, std::basic_string<CharT>&)>;

// Collects result lines, each followed by CR LF (or LF alone), and hands them
// to the sink in large pieces: as they are for UTF-8 (CharT char), or
// through `recode` when it is given; through the encoder for UTF-16 text.
// The engine writes the break after each line.
template <typename CharT, bool kCrLf>
class LineWriter final : public playlist::ResultSink<CharT> {
  public:
    using View = std::basic_string_view<CharT>;

    LineWriter(ByteSink& sink, platform::TextEncoder* encoder, std::size_t capacity, bool mark,
               platform::Utf8ToGb18030* recode)
        : playlist::ResultSink<CharT>(kLineEnd),
          sink_(sink),
          encoder_(encoder),
          recode_(recode),
          buffer_(new CharT[capacity]),
          capacity_(capacity),
          markWritten_(!mark) {}

    void Take(const playlist::ResultLines<CharT>& lines) override {
        const View all = lines.Text();
        if (all.data() == buffer_.get() + size_) {  // written where Lend() said
            size_ += all.size();
            started_ = true;
            return;
        }
        if (size_ + all.size() <= capacity_) {
            Copy(buffer_.get() + size_, all);
            size_ += all.size();
            started_ = true;
            return;
        }
        for (std::size_t i = 0; i < lines.Count(); ++i) {
            const View line(all.data() + lines.Start(i), lines.Start(i + 1) - lines.Start(i));
            Write({&line, 1}, {});
        }
    }

    void TakeLong(std::span<const View> pieces) override { Write(pieces, kLineEnd); }

    std::span<CharT> Lend(std::size_t size) override {
        if (capacity_ < size) {
            return {};
        }
        if (capacity_ - size_ < size) {
            Flush(false);
        }
        return {buffer_.get() + size_, capacity_ - size_};
    }

    // Hands over what is held; `last` also ends the encoder's text.
    void Flush(bool last) {
        if (started_) {
            WriteMark();
        }
        if constexpr (sizeof(CharT) == 1) {
            if (size_ != 0 || (last && recode_ != nullptr)) {
                Out(std::string_view(buffer_.get(), size_), last);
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
    static constexpr std::basic_string_view<CharT> kLineEnd =
        kCrLf ? text::CrLf<CharT>() : text::CrLf<CharT>().substr(1);

    // One line: `pieces`, then `end`.
    void Write(std::span<const View> pieces, View end) {
        std::size_t length = end.size();
        for (const View piece : pieces) {
            length += piece.size();
        }
        if (size_ + length > capacity_) {
            Flush(false);
            if (length > capacity_) {
                // A line longer than the buffer goes out piece by piece: a
                // copy of it would double the memory a long line costs.
                started_ = true;
                WriteMark();
                for (const View piece : pieces) {
                    Pass(piece);
                }
                Pass(end);
                return;
            }
        }
        CharT* out = buffer_.get() + size_;
        for (const View piece : pieces) {
            out = Copy(out, piece);
        }
        Copy(out, end);
        size_ += length;
        started_ = true;
    }

    void WriteMark() {
        if (!markWritten_) {
            markWritten_ = true;
            if constexpr (sizeof(CharT) == 1) {
                sink_.Write(platform::kUtf8Mark);
            } else {
                sink_.Write(encoder_->Mark());
            }
        }
    }

    // Writes `piece` past the buffer, encoded a buffer's length at a time.
    void Pass(std::basic_string_view<CharT> piece) {
        if constexpr (sizeof(CharT) == 1) {
            if (!piece.empty()) {
                Out(piece, false);
            }
        } else {
            for (std::size_t at = 0; at < piece.size(); at += capacity_) {
                bytes_.clear();
                encoder_->Encode(piece.substr(at, capacity_), false, bytes_);
                sink_.Write(bytes_);
            }
        }
    }

    void Out(std::string_view bytes, bool last) {
        if (recode_ == nullptr) {
            sink_.Write(bytes);
            return;
        }
        bytes_.clear();
        recode_->Encode(bytes, last, bytes_);
        if (!bytes_.empty()) {
            sink_.Write(bytes_);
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
    platform::Utf8ToGb18030* recode_;
    std::unique_ptr<CharT[]> buffer_;
    std::size_t capacity_;
    std::size_t size_ = 0;
    std::string bytes_;
    bool started_ = false;
    bool markWritten_;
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

// Runs `run` with the line writer the result's line breaks ask for.
template <typename CharT, typename Run>
StreamOutcome WithLineWriter(ByteSink& sink, platform::TextEncoder* encoder, std::size_t capacity,
                             const Encodings& encodings, Run&& run,
                             platform::Utf8ToGb18030* recode = nullptr) {
    if (encodings.crlf) {
        LineWriter<CharT, true> writer(sink, encoder, capacity, encodings.mark, recode);
        return run(writer);
    }
    LineWriter<CharT, false> writer(sink, encoder, capacity, encodings.mark, recode);
    return run(writer);
}

// Decodes, splits and feeds the whole input, or as much as the converter wants.
template <typename CharT, typename Writer>
void ReadAll(ByteSource& source, char* raw, std::size_t capacity, std::string_view bytes,
             bool ended, const DecodeFn<CharT>& decode, bool strict, Writer& writer,
             LineConverter<CharT>& converter, LineSplitter<CharT>& lines, std::size_t need,
             bool& longLineLast) {
    for (;;) {
        std::basic_string<CharT>& buffer = lines.Buffer();
        if (!converter.WantsLines() || lines.Ended()) {
            if (!strict) {
                break;
            }
            // The rest is decoded where the lines were, and the extended
            // reading may still want its last one at the end.
            converter.Detach();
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
        if (const std::size_t fed = converter.FeedLines(lines, ended, writer);
            fed != std::basic_string_view<CharT>::npos) {
            longLineLast = fed > capacity;
        }
        if (ended) {
            break;
        }
        bytes = std::string_view(raw, source.Read(raw, capacity));
        ended = bytes.empty();
    }
}

// Bytes, decoded piece by piece, split into lines and fed to the engine.
// Once the engine needs no more lines the rest is still decoded when the
// decoding is strict: the window refuses the whole file if any of it fails.
template <typename CharT, typename Writer>
StreamOutcome Pump(ByteSource& source, char* raw, std::size_t capacity, std::string_view bytes,
                   bool ended, const DecodeFn<CharT>& decode, bool strict, Writer& writer,
                   playlist::TTargetFormat target, playlist::TReading reading, const Checks& checks,
                   playlist::ByteText byteText = {}) {
    LineConverter<CharT> converter(target, reading, checks.from, checks.joinBackups, byteText);
    LineSplitter<CharT> lines;
    // The most units `capacity` bytes decode to: a U+FFFD's three UTF-8 bytes
    // (four in GB18030) for each invalid byte, with what an earlier piece
    // left unfinished.
    const std::size_t need = (byteText.gb18030 ? 4 : 3) * capacity + 16;
    bool longLineLast = false;
    try {
        ReadAll(source, raw, capacity, bytes, ended, decode, strict, writer, converter, lines, need,
                longLineLast);
    } catch (const std::bad_alloc&) {
        throw NotEnoughMemory(
            Said("not enough memory to read line %s", {std::to_string(lines.Taken() + 1)}));
    }

    StreamOutcome outcome;
    outcome.kind = converter.SourceKind();
    outcome.otherKind = converter.OtherKind();
    outcome.lines = lines.Taken();
    outcome.nulLine = lines.NulLine();
    outcome.skippedEntryLines = converter.SkippedEntryLines();
    if (!byteText.loneHalf.empty()) {
        // Each on a line of its own, as an address starts it.
        const std::uint64_t halves = converter.LoneHalves();
        outcome.substituted = {halves, halves};
    }
    try {
        outcome.notice = converter.Finish(writer);
    } catch (const playlist::EStringListError& e) {
        if (checks.listsOnly && outcome.lines == 0) {
            outcome.list = false;
            return outcome;
        }
        writer.Flush(true);
        // The NUL made the last line an entry line without its address.
        if (checks.listsOnly && outcome.nulLine != 0 &&
            e.Index() == static_cast<std::ptrdiff_t>(outcome.lines)) {
            const Message nul = NulByteText(outcome.nulLine);
            throw TranslatedError(
                {Fill("%s; the entry before it has no address line", {nul.english}),
                 Fill(Tr("%s; the entry before it has no address line"), {nul.shown})});
        }
        throw;
    }
    outcome.report = converter.Report();
    outcome.list = outcome.notice || converter.HeaderSeen() || outcome.report.entries > 0;
    // The writer holds no more than a header, far shorter than its buffer:
    // the sink has had nothing.
    if (checks.listsOnly && (!outcome.list || outcome.otherKind)) {
        return outcome;
    }
    writer.Flush(true);
    return outcome;
}

}  // namespace

std::size_t StringSource::Read(char* buffer, std::size_t size) {
    const std::size_t n = std::min(size, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
}

StreamOutcome ConvertStream(ByteSource& source, ByteSink& sink, playlist::TTargetFormat target,
                            const Encodings& encodings, std::size_t bufferSize) {
    return ConvertStream(source, sink, target, encodings, playlist::rdExact, bufferSize);
}

StreamOutcome ConvertStream(ByteSource& source, ByteSink& sink, playlist::TTargetFormat target,
                            const Encodings& encodings, playlist::TReading reading,
                            std::size_t bufferSize) {
    return ConvertStream(source, sink, target, encodings, reading, Checks{}, bufferSize);
}

Message NulByteText(std::size_t line) {
    return Said("line %s holds a NUL byte, which ends the text there", {std::to_string(line)});
}

StreamOutcome ConvertStream(ByteSource& source, ByteSink& sink, playlist::TTargetFormat target,
                            const Encodings& encodings, playlist::TReading reading,
                            const Checks& checks, std::size_t bufferSize) {
    bufferSize = std::max<std::size_t>(bufferSize, 4);
    // Both code pages are checked before the first byte is read.
    platform::TextEncoder encoder(encodings.output);
    std::optional<platform::TextDecoder> pageDecoder(std::in_place, encodings.input);
    const bool utf8Out = platform::IsUtf8(encodings.output);

    // The mark needs the first three bytes, or the end before them.
    const auto raw = std::make_unique_for_overwrite<char[]>(bufferSize);
    std::size_t rawSize = 0;
    bool ended = false;
    platform::MarkSniff sniff;
    std::optional<ByteOrderMark> sniffed;
    while (!sniffed) {
        const std::size_t n = source.Read(raw.get() + rawSize, bufferSize - rawSize);
        std::string_view got(raw.get() + rawSize, n);
        rawSize += n;
        ended = n == 0;
        sniffed = sniff.Take(got, ended);
    }
    const ByteOrderMark mark = *sniffed;
    const std::string_view first(raw.get() + platform::MarkSize(mark),
                                 rawSize - platform::MarkSize(mark));
    const ByteOrderMark unmarkedUtf16 =
        mark == ByteOrderMark::kNone ? platform::UnmarkedUtf16Of(first) : ByteOrderMark::kNone;

    const bool utf8In = mark == ByteOrderMark::kUtf8 ||
                        (mark == ByteOrderMark::kNone && platform::IsUtf8(encodings.input));
    std::optional<GuessingSource> guess;
    if (encodings.guessGb18030 && mark == ByteOrderMark::kNone && utf8In) {
        guess.emplace(source, bufferSize);
    }
    ByteSource& input = guess ? static_cast<ByteSource&>(*guess) : source;
    // Until the guess tells, the bytes are ASCII, which any decoder reads
    // alike and none holds a part of.
    std::optional<bool> gb18030;
    const auto choose = [&](std::string_view bytes, bool last) {
        if (guess && !gb18030) {
            gb18030 = guess->IsGb18030(bytes, last);
        }
        return gb18030.value_or(false);
    };

    StreamOutcome outcome;
    const bool gb18030Bytes = encodings.onBytes && mark == ByteOrderMark::kNone &&
                              platform::IsGb18030CodePage(encodings.input) &&
                              platform::IsGb18030CodePage(encodings.output);
    if (gb18030Bytes && reading == playlist::rdExtended) {
        // The extended rules look back over letters and digits and trim wide
        // blanks, whose bytes GB18030 uses inside other characters: they run
        // on UTF-8, and only what is written goes back to GB18030.
        platform::Gb18030ToUtf8 decoder(encodings.input);
        platform::Utf8ToGb18030 recode(encodings.output);
        const DecodeFn<char> decode = [&decoder](std::string_view bytes, bool last,
                                                 std::string& out) {
            decoder.Decode(bytes, last, out);
        };
        Encodings unmarked = encodings;
        unmarked.mark = false;  // GB18030 has none
        outcome = WithLineWriter<char>(
            sink, nullptr, bufferSize, unmarked,
            [&](auto& writer) {
                return Pump<char>(input, raw.get(), bufferSize, first, ended, decode, false, writer,
                                  target, reading, checks,
                                  playlist::ByteText{false, platform::kUtf8LoneHalf});
            },
            &recode);
        outcome.replacedBytes = decoder.Replaced();
    } else if (gb18030Bytes) {
        platform::Gb18030Bytes decoder(encodings.input);
        std::string loneHalf;
        platform::TextEncoder(encodings.output)
            .Encode(std::u16string(1, char16_t{0xDC00}), true, loneHalf);
        const DecodeFn<char> decode = [&decoder](std::string_view bytes, bool last,
                                                 std::string& out) {
            decoder.Decode(bytes, last, out);
        };
        Encodings unmarked = encodings;
        unmarked.mark = false;  // GB18030 has none
        outcome = WithLineWriter<char>(sink, nullptr, bufferSize, unmarked, [&](auto& writer) {
            return Pump<char>(input, raw.get(), bufferSize, first, ended, decode, false, writer,
                              target, reading, checks, playlist::ByteText{true, loneHalf});
        });
        outcome.replacedBytes = decoder.Replaced();
    } else if (utf8In && utf8Out) {
        platform::Utf8Decoder decoder(mark == ByteOrderMark::kUtf8);
        std::optional<platform::Gb18030ToUtf8> gbDecoder;
        const DecodeFn<char> decode = [&](std::string_view bytes, bool last, std::string& out) {
            if (!gbDecoder && choose(bytes, last)) {
                gbDecoder.emplace();
            }
            if (gbDecoder) {
                gbDecoder->Decode(bytes, last, out);
            } else {
                decoder.Decode(bytes, last, out);
            }
        };
        outcome = WithLineWriter<char>(sink, nullptr, bufferSize, encodings, [&](auto& writer) {
            return Pump<char>(input, raw.get(), bufferSize, first, ended, decode,
                              mark == ByteOrderMark::kUtf8, writer, target, reading, checks);
        });
        outcome.replacedBytes = gbDecoder ? gbDecoder->Replaced() : decoder.Replaced();
    } else {
        DecodeFn<char16_t> decode;
        std::optional<platform::Utf16BytesDecoder> utf16;
        if (mark == ByteOrderMark::kUtf8) {
            pageDecoder.emplace("UTF-8", platform::OnInvalid::kThrow);
        } else if (mark != ByteOrderMark::kNone) {
            utf16.emplace(mark == ByteOrderMark::kUtf16Le);
        }
        if (utf16) {
            decode = [&utf16](std::string_view bytes, bool last, std::u16string& out) {
                utf16->Decode(bytes, last, out);
            };
        } else {
            decode = [&](std::string_view bytes, bool last, std::u16string& out) {
                if (!gb18030 && choose(bytes, last)) {
                    pageDecoder.emplace(platform::Gb18030CodePage());
                }
                pageDecoder->Decode(bytes, last, out);
            };
        }
        outcome =
            WithLineWriter<char16_t>(sink, &encoder, bufferSize, encodings, [&](auto& writer) {
                return Pump<char16_t>(input, raw.get(), bufferSize, first, ended, decode,
                                      mark == ByteOrderMark::kUtf8, writer, target, reading,
                                      checks);
            });
        outcome.replacedBytes = utf16 ? 0 : pageDecoder->Replaced();
        outcome.substituted = encoder.Substituted();
    }
    outcome.guessedGb18030 = gb18030.value_or(false);
    // Read in an encoding that is not UTF-16, its NULs end the text at once.
    if (outcome.nulLine == 1) {
        outcome.unmarkedUtf16 = unmarkedUtf16;
    }
    switch (mark) {
        case ByteOrderMark::kUtf8:
            outcome.inputEncoding = "UTF-8";
            break;
        case ByteOrderMark::kUtf16Le:
            outcome.inputEncoding = "UTF-16LE";
            break;
        case ByteOrderMark::kUtf16Be:
            outcome.inputEncoding = "UTF-16BE";
            break;
        case ByteOrderMark::kNone:
            outcome.inputEncoding =
                outcome.guessedGb18030 ? platform::Gb18030CodePage() : encodings.input;
            break;
    }
    return outcome;
}

}  // namespace cli
