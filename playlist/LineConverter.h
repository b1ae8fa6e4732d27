#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <type_traits>

#include "playlist/ConvertPlaylist.h"
#include "playlist/LineSplitter.h"
#include "playlist/ResultSink.h"

namespace playlist {

// The kind of a list, decided by its first line only.
TSourceKind SourceKindOf(std::u16string_view firstLine) noexcept;
TSourceKind SourceKindOf(std::string_view firstLine) noexcept;

namespace detail {
template <typename CharT>
struct ConverterState;
}  // namespace detail

// What char text is. UTF-8, or the bytes of GB18030 text that the exact
// reading reads as they are: its markers and separators are ASCII that no
// GB18030 character holds, and only the five units a DPL address may drop
// are counted by its characters. `loneHalf` is what is written for the
// second half of a character beyond U+FFFF left alone there: the result's
// encoder's substitute, or in UTF-8 U+FFFD when empty.
struct ByteText {
    bool gb18030 = false;
    std::string_view loneHalf;
};

// The conversion rules, taking the source one line at a time so that a list
// need never be held whole: char16_t for UTF-16 text, char for valid UTF-8.
// Result lines go to a ResultSink, or to a function called with each line.
//
// Reading a neighbour line that does not exist fails with the index it would
// have had; Finish() raises that failure, after the sink has been given every
// line that came before the failing read. The extended reading never fails.
//
// `from` is the kind the source is said to be, skNone when nothing is said:
// the extended reading then reads it as that kind whatever its first line;
// the exact one converts nothing when the first line says otherwise
// (OtherKind()), skTxt standing for a first line that is no header.
template <typename CharT>
class LineConverter {
  public:
    using View = std::basic_string_view<CharT>;
    using Sink = ResultSink<CharT>;

    // `joinBackups`: with the extended reading into TXT, entries of one name
    // and group that follow each other are written as one "name,url1#url2"
    // line.
    explicit LineConverter(TTargetFormat target, TReading reading = rdExact,
                           TSourceKind from = skNone, bool joinBackups = false,
                           ByteText bytes = {});
    ~LineConverter();
    LineConverter(const LineConverter&) = delete;
    LineConverter& operator=(const LineConverter&) = delete;

    // False once further lines cannot change the result: the rest of the
    // source need not be read.
    bool WantsLines() const noexcept;

    // Takes the next source line. `line` must stay readable until the next
    // Feed() returns, or until Detach() is called.
    void Feed(View line, Sink& sink);

    // Feeds the lines `lines` holds complete and, once the text has `ended`,
    // the one its end completes, for as long as lines are wanted. Returns the
    // length of the last line fed, npos when none was.
    std::size_t FeedLines(LineSplitter<CharT>& lines, bool ended, Sink& sink);

    // Copies what is kept of the lines given so far, so the caller may reuse
    // their memory before the next Feed().
    void Detach();

    // Ends the source, writing what the extended reading still holds.
    // Returns whether the notice is requested; throws EStringListError when
    // a read failed.
    bool Finish(Sink& sink);

    // The kind found on the first line (the first non-blank one when
    // extended), or the one it was told; skNone before it.
    TSourceKind SourceKind() const noexcept;

    // Whether that line is the M3U or DPL header of the kind read.
    bool HeaderSeen() const noexcept;

    // The exact reading was told a kind the first line contradicts.
    bool OtherKind() const noexcept;

    // Complete once Finish() has returned.
    const ReadReport& Report() const noexcept;

    // Lines of an M3U source that hold "#EXTINF" (in any case) but not the
    // entry marker, so were not read as entries.
    std::size_t SkippedEntryLines() const noexcept;

    // Addresses written that begin with the second half of a character
    // beyond U+FFFF, the five units dropped having cut it: the result's
    // encoder writes each as its substitute.
    std::size_t LoneHalves() const noexcept;

    // Whether the lines still to come may be converted in pieces apart,
    // each from a line's start, by converters Piece() makes, and taken back
    // with Join() in their order: so once the first line told a TXT list
    // read by the extended rules into M3U, whose lines leave the ones after
    // them nothing but the heading in force and what they counted.
    bool Separable() const noexcept;

    // A converter for a piece of the lines after this one's, where
    // `heading` is in force: Heading() once the lines before the piece are
    // given, else what LastHeading() found in them.
    std::unique_ptr<LineConverter> Piece(View heading) const;

    // The group of the heading in force after the lines given so far.
    View Heading() const noexcept;

    // Whether the lines of `text`, read as a separable list's up to a NUL,
    // hold a heading; `group` is the last one's.
    static bool LastHeading(View text, View& group) noexcept;

    // Takes in what `piece`, from Piece(), read of the lines that follow
    // the ones given so far: its counts, its lines, its heading.
    void Join(const LineConverter& piece);

    template <LineFunction<CharT> F>
    void Feed(View line, F&& f) {
        LineFunctionSink<CharT, std::remove_reference_t<F>> sink(f);
        Feed(line, sink);
    }
    template <LineFunction<CharT> F>
    std::size_t FeedLines(LineSplitter<CharT>& lines, bool ended, F&& f) {
        LineFunctionSink<CharT, std::remove_reference_t<F>> sink(f);
        return FeedLines(lines, ended, sink);
    }
    template <LineFunction<CharT> F>
    bool Finish(F&& f) {
        LineFunctionSink<CharT, std::remove_reference_t<F>> sink(f);
        return Finish(sink);
    }

  private:
    std::unique_ptr<detail::ConverterState<CharT>> state_;
};

extern template class LineConverter<char>;
extern template class LineConverter<char16_t>;

}  // namespace playlist
