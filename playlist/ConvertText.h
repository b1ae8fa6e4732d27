#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "playlist/ConvertPlaylist.h"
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
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xC0) != 0x80;
        units += byte >= 0xF0;
    }
    return units;
}

// Result lines as UTF-8 text, each followed by CR LF, that refuses a line
// taking it past `maxUnits` UTF-16 units with EListLimitError, appending
// nothing of it: a result too large for the pane fails before it has
// exhausted memory.
class Utf8ResultText {
  public:
    explicit Utf8ResultText(std::size_t maxUnits) noexcept : maxUnits_(maxUnits) {}

    std::string& Text() noexcept { return text_; }

    template <typename... Pieces>
    void operator()(const Pieces&... pieces) {
        const std::size_t bytes = (std::string_view(pieces).size() + ... + kBreak.size());
        // A character takes at least a byte, so units need counting only once
        // the bytes alone could pass the limit.
        if (text_.size() + bytes > maxUnits_) {
            if (!counted_) {
                units_ = Utf16Units(text_);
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
    }

  private:
    static constexpr std::string_view kBreak = "\r\n";

    std::string text_;
    std::size_t maxUnits_;
    std::size_t units_ = 0;
    bool counted_ = false;
};

}  // namespace playlist
