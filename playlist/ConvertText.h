#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "playlist/ConvertPlaylist.h"
#include "playlist/ResultSink.h"
#include "text/LineEnds.h"
#include "text/PaneCapacity.h"
#include "text/Utf16Units.h"

namespace playlist {

// The convert command's conversion of a whole text, UTF-16 or valid UTF-8.
// Returns whether the notice is requested; throws EStringListError once the
// sink has every line that came before the failing read. `report`, when
// given, tells what the reading left out.
bool ConvertText(std::u16string_view text, TTargetFormat target, ResultSink<char16_t>& sink,
                 TReading reading = rdExact, ReadReport* report = nullptr);
bool ConvertText(std::string_view text, TTargetFormat target, ResultSink<char>& sink,
                 TReading reading = rdExact, ReadReport* report = nullptr);

template <typename CharT, LineFunction<CharT> F>
bool ConvertText(std::basic_string_view<CharT> text, TTargetFormat target, F&& f,
                 TReading reading = rdExact, ReadReport* report = nullptr) {
    LineFunctionSink<CharT, std::remove_reference_t<F>> sink(f);
    return ConvertText(text, target, sink, reading, report);
}

// Result lines as UTF-8 text, each followed by CR LF, that refuses a line
// taking it past `maxUnits` UTF-16 units with TooLargeError, appending
// nothing of it: a result too large for the pane fails before it has
// exhausted memory. With `flush`, the text is handed on in pieces of about
// `flushBytes` instead of kept whole: Flush() hands on the rest.
class Utf8ResultText final : public ResultSink<char> {
  public:
    using FlushFunction = std::function<void(std::string_view)>;

    explicit Utf8ResultText(std::size_t maxUnits, FlushFunction flush = {},
                            std::size_t flushBytes = std::size_t{1} << 20)
        : ResultSink(text::CrLf<char>()),
          budget_(maxUnits),
          flush_(std::move(flush)),
          flushBytes_(flushBytes) {}

    // The text not yet handed on: all of it without `flush`.
    std::string& Text() noexcept { return text_; }

    void Take(const ResultLines<char>& lines) override {
        const std::string_view all = lines.Text();
        // A character takes at least a byte, so units need counting only once
        // the bytes alone could pass the limit.
        if (counted_ || flushedBytes_ + text_.size() + all.size() > budget_.Capacity()) {
            for (std::size_t i = 0; i < lines.Count(); ++i) {
                const std::string_view line =
                    all.substr(lines.Start(i), lines.Start(i + 1) - lines.Start(i));
                Append({&line, 1}, {});
            }
            return;
        }
        text_.append(all);
        FlushIfFull();
    }

    void TakeLong(std::span<const std::string_view> pieces) override { Append(pieces, LineEnd()); }

    void Flush() {
        if (!flush_ || text_.empty()) {
            return;
        }
        // What is handed on cannot be counted later.
        if (!counted_) {
            flushedUnits_ += text::Utf16Units(text_);
        }
        flush_(text_);
        flushedBytes_ += text_.size();
        text_.clear();
    }

  private:
    // One line, `pieces` then `end`, taken whole or refused whole.
    void Append(std::span<const std::string_view> pieces, std::string_view end) {
        std::size_t bytes = end.size();
        for (const std::string_view piece : pieces) {
            bytes += piece.size();
        }
        if (!counted_ && flushedBytes_ + text_.size() + bytes > budget_.Capacity()) {
            budget_.Take(flushedUnits_ + text::Utf16Units(text_));
            counted_ = true;
        }
        if (counted_) {
            std::size_t units = text::Utf16Units(end);
            for (const std::string_view piece : pieces) {
                units += text::Utf16Units(piece);
            }
            budget_.Take(units);
        }
        for (const std::string_view piece : pieces) {
            text_.append(piece);
        }
        text_.append(end);
        FlushIfFull();
    }

    void FlushIfFull() {
        if (flush_ && text_.size() >= flushBytes_) {
            Flush();
        }
    }

    std::string text_;
    text::UnitBudget budget_;
    FlushFunction flush_;
    std::size_t flushBytes_;
    std::size_t flushedBytes_ = 0;
    std::size_t flushedUnits_ = 0;
    bool counted_ = false;
};

}  // namespace playlist
