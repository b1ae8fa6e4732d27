#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "playlist/LineConverter.h"
#include "playlist/TStringList.h"

namespace playlist {

// The convert command's conversion of a whole text, UTF-16 or valid UTF-8.
// Result lines go to sink(pieces...) as LineConverter gives them. Returns
// whether the notice is requested; throws EStringListError once the sink has
// every line that came before the failing read. `report`, when given, tells
// what the reading left out.
template <typename CharT, typename Sink>
bool ConvertText(std::basic_string_view<CharT> text, TTargetFormat target, Sink&& sink,
                 TReading reading = rdExact, ReadReport* report = nullptr) {
    LineConverter<CharT> converter(target, reading);
    // The text outlives the conversion, so its lines never need detaching.
    BasicLineReader<CharT> lines(text);
    std::basic_string_view<CharT> line;
    while (converter.WantsLines() && lines.Next(line)) {
        converter.Feed(line, sink);
    }
    const bool notice = converter.Finish(sink);
    if (report != nullptr) {
        *report = converter.Report();
    }
    return notice;
}

// Raised when a result would not fit where it goes.
class EListLimitError : public std::runtime_error {
  public:
    EListLimitError() : std::runtime_error("Result limit exceeded") {}
};

// UTF-16 units of valid UTF-8 text: one per character, two beyond U+FFFF.
inline std::size_t Utf16Units(std::string_view utf8) noexcept {
    std::size_t units = 0;
    std::size_t i = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time, as whole results are counted as they are made:
    // each byte lane counts continuation bytes and four-byte leads for up to
    // 255 blocks before the lanes are summed.
    const auto sum = [](__m128i lanes) {
        const __m128i halves = _mm_sad_epu8(lanes, _mm_setzero_si128());
        return static_cast<std::size_t>(_mm_cvtsi128_si64(halves)) +
               static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(halves, halves)));
    };
    while (utf8.size() - i >= 16) {
        const std::size_t blocks = std::min<std::size_t>((utf8.size() - i) / 16, 255);
        __m128i continuations = _mm_setzero_si128();
        __m128i fourByteLeads = _mm_setzero_si128();
        for (std::size_t b = 0; b < blocks; ++b, i += 16) {
            const __m128i block =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(utf8.data() + i));
            // Matching lanes are all ones, that is -1.
            continuations = _mm_sub_epi8(
                continuations,
                _mm_cmpeq_epi8(_mm_and_si128(block, _mm_set1_epi8('\xC0')), _mm_set1_epi8('\x80')));
            fourByteLeads = _mm_sub_epi8(
                fourByteLeads, _mm_cmpeq_epi8(_mm_max_epu8(block, _mm_set1_epi8('\xF0')), block));
        }
        units += blocks * 16 - sum(continuations) + sum(fourByteLeads);
    }
#endif
    for (; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        units += (byte & 0xC0) != 0x80;
        units += byte >= 0xF0;
    }
    return units;
}

// Result lines as UTF-8 text, each followed by CR LF, that refuses a line
// taking it past `maxUnits` UTF-16 units with EListLimitError, appending
// nothing of it: a result too large for the pane fails before it has
// exhausted memory. With `flush`, the text is handed on in pieces of about
// `flushBytes` instead of kept whole: Flush() hands on the rest.
class Utf8ResultText {
  public:
    using FlushFunction = std::function<void(std::string_view)>;

    explicit Utf8ResultText(std::size_t maxUnits, FlushFunction flush = {},
                            std::size_t flushBytes = std::size_t{1} << 20)
        : maxUnits_(maxUnits), flush_(std::move(flush)), flushBytes_(flushBytes) {}

    // The text not yet handed on: all of it without `flush`.
    std::string& Text() noexcept { return text_; }

    template <typename... Pieces>
    void operator()(const Pieces&... pieces) {
        const std::size_t bytes = (std::string_view(pieces).size() + ... + kBreak.size());
        // A character takes at least a byte, so units need counting only once
        // the bytes alone could pass the limit.
        if (flushedBytes_ + text_.size() + bytes > maxUnits_) {
            if (!counted_) {
                units_ = flushedUnits_ + Utf16Units(text_);
                counted_ = true;
            }
            const std::size_t units = (Utf16Units(pieces) + ... + kBreak.size());
            if (units > maxUnits_ - units_) {
                throw EListLimitError();
            }
        }
        (text_.append(pieces), ...);
        text_.append(kBreak);
        if (counted_) {
            units_ += (Utf16Units(pieces) + ... + kBreak.size());
        }
        if (flush_ && text_.size() >= flushBytes_) {
            Flush();
        }
    }

    void Flush() {
        if (!flush_ || text_.empty()) {
            return;
        }
        // What is handed on cannot be counted later.
        flushedUnits_ += Utf16Units(text_);
        flush_(text_);
        flushedBytes_ += text_.size();
        text_.clear();
    }

  private:
    static constexpr std::string_view kBreak = "\r\n";

    std::string text_;
    std::size_t maxUnits_;
    FlushFunction flush_;
    std::size_t flushBytes_;
    std::size_t flushedBytes_ = 0;
    std::size_t flushedUnits_ = 0;
    std::size_t units_ = 0;
    bool counted_ = false;
};

}  // namespace playlist
