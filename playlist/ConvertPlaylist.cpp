/*
 * Converts a whole UTF-16 text into a string list by running ConvertText with a sink that adds
 * each result line to the caller's list.
 */
#include "playlist/ConvertPlaylist.h"

#include "playlist/ConvertText.h"
#include "playlist/ResultSink.h"

namespace playlist {

namespace {

class ListSink final : public ResultSink<char16_t> {
  public:
    explicit ListSink(TStringList& list) noexcept : list_(list) {}

    void Take(const ResultLines<char16_t>& lines) override {
        for (std::size_t i = 0; i < lines.Count(); ++i) {
            list_.Add(lines[i]);
        }
    }

  private:
    // Borrowed, so the list must outlive the sink. Lines go straight into it, so those taken
    // before a throw remain.
    TStringList& list_;
};

}  // namespace

bool ConvertPlaylist(std::u16string_view sourceText, TTargetFormat target, TStringList& result) {
    return ConvertPlaylist(sourceText, target, result, rdExact);
}

bool ConvertPlaylist(std::u16string_view sourceText, TTargetFormat target, TStringList& result,
                     TReading reading, ReadReport* report) {
    ListSink sink(result);
    return ConvertText(sourceText, target, sink, reading, report);
}

}  // namespace playlist
