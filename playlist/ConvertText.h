#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "playlist/LineConverter.h"
#include "playlist/TStringList.h"
#include "text/LineEnds.h"
#include "text/PaneCapacity.h"
#include "text/Utf16Units.h"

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

// Result lines as UTF-8 text, each followed by CR LF, that refuses a line
// taking it past `maxUnits` UTF-16 units with TooLargeError, appending
// nothing of it: a result too large for the pane fails before it has
// exhausted memory. With `flush`, the text is handed on in pieces of about
// `flushBytes` instead of kept whole: Flush() hands on the rest.
class Utf8ResultText {
  public:
    using FlushFunction = std::function<void(std::string_view)>;

    explicit Utf8ResultText(std::size_t maxUnits, FlushFunction flush = {},
                            std::size_t flushBytes = std::size_t{1} << 20)
        : budget_(maxUnits), flush_(std::move(flush)), flushBytes_(flushBytes) {}

    // The text not yet handed on: all of it without `flush`.
    std::string& Text() noexcept { return text_; }

    template <typename... Pieces>
    void operator()(const Pieces&... pieces) {
        // A character takes at least a byte, so units need counting only once
        // the bytes alone could pass the limit.
        if (!counted_ &&
            flushedBytes_ + text_.size() +
                    (std::string_view(pieces).size() + ... + text::CrLf<char>().size()) >
                budget_.Capacity()) {
            budget_.Take(flushedUnits_ + text::Utf16Units(text_));
            counted_ = true;
        }
        if (counted_) {
            budget_.Take((text::Utf16Units(pieces) + ... + text::CrLf<char>().size()));
        }
        (text_.append(pieces), ...);
        text_.append(text::CrLf<char>());
        if (flush_ && text_.size() >= flushBytes_) {
            Flush();
        }
    }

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
    std::string text_;
    text::UnitBudget budget_;
    FlushFunction flush_;
    std::size_t flushBytes_;
    std::size_t flushedBytes_ = 0;
    std::size_t flushedUnits_ = 0;
    bool counted_ = false;
};

}  // namespace playlist
