/*
 * Runs ConvertText over UTF-16 text with a sink that adds its lines to the caller's list.
 */
#include "playlist/ConvertPlaylist.h"

#include "playlist/ConvertText.h"

namespace playlist {

bool ConvertPlaylist(std::u16string_view sourceText, TTargetFormat target, TStringList& result) {
    return ConvertPlaylist(sourceText, target, result, rdExact);
}

bool ConvertPlaylist(std::u16string_view sourceText, TTargetFormat target, TStringList& result,
                     TReading reading, ReadReport* report) {
    // One Add call takes all the pieces of a line, however many there are.
    const auto append = [&result](auto... pieces) { result.Add(pieces...); };
    return ConvertText(sourceText, target, append, reading, report);
}

}  // namespace playlist
