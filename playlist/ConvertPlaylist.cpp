#include "playlist/ConvertPlaylist.h"

namespace playlist {

bool ConvertPlaylist(std::u16string_view sourceText, TTargetFormat target, TStringList& result) {
    LineConverter<char16_t> converter(target);
    const auto append = [&result](auto... pieces) { result.Add(pieces...); };
    // The text outlives the conversion, so its lines never need detaching.
    LineReader lines(sourceText);
    std::u16string_view line;
    while (converter.WantsLines() && lines.Next(line)) {
        converter.Feed(line, append);
    }
    return converter.Finish();
}

bool ConvertPlaylist(std::u16string_view sourceText, TTargetFormat target, TStringList& result,
                     TReading reading, ReadReport* report) {
    LineConverter<char16_t> converter(target, reading);
    const auto append = [&result](auto... pieces) { result.Add(pieces...); };
    LineReader lines(sourceText);
    std::u16string_view line;
    while (converter.WantsLines() && lines.Next(line)) {
        converter.Feed(line, append);
    }
    const bool notice = converter.Finish(append);
    if (report != nullptr) {
        *report = converter.Report();
    }
    return notice;
}

}  // namespace playlist
