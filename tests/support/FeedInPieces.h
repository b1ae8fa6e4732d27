#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "playlist/LineConverter.h"
#include "playlist/LineSplitter.h"

// Feeds `source` to `converter` as a stream would: `piece` units at a time
// through a LineSplitter whose buffer is compacted between pieces, which
// moves the text under any line view kept without Detach(). Finish() is the
// caller's.
template <typename CharT, typename Sink>
void FeedInPieces(playlist::LineConverter<CharT>& converter, std::basic_string_view<CharT> source,
                  std::size_t piece, Sink& sink) {
    playlist::LineSplitter<CharT> lines;
    for (std::size_t at = 0; converter.WantsLines() && !lines.Ended(); at += piece) {
        converter.Detach();
        lines.Compact();
        lines.Buffer().append(source.substr(std::min(at, source.size()), piece));
        const bool ended = at + piece >= source.size();
        converter.FeedLines(lines, ended, sink);
        if (ended) {
            break;
        }
    }
    // The splitter goes now; Finish() may still need what the converter holds.
    converter.Detach();
}
