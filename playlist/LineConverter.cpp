/*
 * Drives a line engine over playlist text, either a whole text at once through ConvertText() or
 * line by line through LineConverter, for char and char16_t alike. A call that can write builds a
 * result batch over the caller's sink and the converter's own room, lets the engine fill it, and
 * hands it on before returning. The end has a fixed order: End() lets the engine write what it
 * still holds, Hand() passes that to the sink, and the engine's Finish() comes last because it may
 * throw. Piece() and Join() let a separable list be converted in parts and taken back in order.
 */
#include "playlist/LineConverter.h"

#include <memory>

#include "playlist/ConvertText.h"
#include "playlist/TStringList.h"
#include "playlist/detail/LineEngine.h"

namespace playlist {

namespace detail {

// The engine keeps the reading's state from one call to the next, while a batch lives for one call
// only and borrows the room held here.
template <typename CharT>
struct ConverterState {
    ConverterState(TTargetFormat target, TReading reading, TSourceKind from,
                   bool joinBackups = false, ByteText bytes = {}) noexcept
        : engine(target, reading, from, joinBackups, bytes) {}

    LineEngine<CharT> engine;
    BatchRoom<CharT> room;
};

}  // namespace detail

namespace {

template <typename CharT>
bool ConvertWholeText(std::basic_string_view<CharT> text, TTargetFormat target,
                      ResultSink<CharT>& sink, TReading reading, ReadReport* report) {
    const auto state = std::make_unique<detail::ConverterState<CharT>>(target, reading, skNone);
    detail::LineEngine<CharT>& engine = state->engine;
    detail::ResultBatch<CharT> batch(sink, state->room);
    // The text outlives the conversion, so its lines never need detaching.
    BasicLineReader<CharT> lines(text);
    std::basic_string_view<CharT> line;
    // WantsLines() is asked first, so the reader does not look for another line once the engine is
    // done.
    while (engine.WantsLines() && lines.Next(line)) {
        engine.Feed(line, batch);
    }
    engine.End(batch);
    batch.Hand();
    const bool notice = engine.Finish();
    // A failed read throws out of Finish() above, and `*report` then keeps what it held before.
    if (report != nullptr) {
        *report = engine.Report();
    }
    return notice;
}

}  // namespace

TSourceKind SourceKindOf(std::u16string_view firstLine) noexcept {
    return detail::KindOfFirstLine(firstLine);
}

TSourceKind SourceKindOf(std::string_view firstLine) noexcept {
    return detail::KindOfFirstLine(firstLine);
}

bool ConvertText(std::u16string_view text, TTargetFormat target, ResultSink<char16_t>& sink,
                 TReading reading, ReadReport* report) {
    return ConvertWholeText(text, target, sink, reading, report);
}

bool ConvertText(std::string_view text, TTargetFormat target, ResultSink<char>& sink,
                 TReading reading, ReadReport* report) {
    return ConvertWholeText(text, target, sink, reading, report);
}

template <typename CharT>
LineConverter<CharT>::LineConverter(TTargetFormat target, TReading reading, TSourceKind from,
                                    bool joinBackups, ByteText bytes)
    : state_(std::make_unique<detail::ConverterState<CharT>>(target, reading, from, joinBackups,
                                                             bytes)) {}

// Defined where ConverterState is complete, which unique_ptr needs to delete it; the header only
// declares that type.
template <typename CharT>
LineConverter<CharT>::~LineConverter() = default;

template <typename CharT>
bool LineConverter<CharT>::WantsLines() const noexcept {
    return state_->engine.WantsLines();
}

template <typename CharT>
void LineConverter<CharT>::Feed(View line, Sink& sink) {
    detail::ResultBatch<CharT> batch(sink, state_->room);
    state_->engine.Feed(line, batch);
    batch.Hand();
}

template <typename CharT>
std::size_t LineConverter<CharT>::FeedLines(LineSplitter<CharT>& lines, bool ended, Sink& sink) {
    detail::LineEngine<CharT>& engine = state_->engine;
    detail::ResultBatch<CharT> batch(sink, state_->room);
    // npos tells no line fed from an empty line fed, whose length is 0.
    std::size_t lastLength = View::npos;
    View line;
    // Testing WantsLines() first leaves unwanted lines in the splitter. Last() is tried only after
    // Next() has failed and the text has ended: with "ab\nc" buffered and `ended` false, "ab" is
    // fed and 2 returned; a later call with `ended` true feeds "c" and returns 1.
    while (engine.WantsLines() && (lines.Next(line) || (ended && lines.Last(line)))) {
        engine.Feed(line, batch);
        lastLength = line.size();
    }
    batch.Hand();
    return lastLength;
}

template <typename CharT>
void LineConverter<CharT>::Detach() {
    state_->engine.Detach();
}

template <typename CharT>
bool LineConverter<CharT>::Finish(Sink& sink) {
    detail::ResultBatch<CharT> batch(sink, state_->room);
    state_->engine.End(batch);
    batch.Hand();
    return state_->engine.Finish();
}

template <typename CharT>
bool LineConverter<CharT>::Separable() const noexcept {
    return state_->engine.Separable();
}

template <typename CharT>
std::unique_ptr<LineConverter<CharT>> LineConverter<CharT>::Piece(View heading) const {
    const detail::LineEngine<CharT>& whole = state_->engine;
    // Resume() gives it the whole's rules.
    auto piece = std::make_unique<LineConverter>(tfTxt);
    piece->state_->engine.Resume(whole, heading);
    return piece;
}

template <typename CharT>
auto LineConverter<CharT>::Heading() const noexcept -> View {
    return state_->engine.Heading();
}

template <typename CharT>
bool LineConverter<CharT>::LastHeading(View text, View& group) noexcept {
    return detail::LineEngine<CharT>::LastHeading(text, group);
}

template <typename CharT>
void LineConverter<CharT>::Join(const LineConverter& piece) {
    state_->engine.Join(piece.state_->engine);
}

template <typename CharT>
TSourceKind LineConverter<CharT>::SourceKind() const noexcept {
    return state_->engine.SourceKind();
}

template <typename CharT>
bool LineConverter<CharT>::HeaderSeen() const noexcept {
    return state_->engine.HeaderSeen();
}

template <typename CharT>
bool LineConverter<CharT>::OtherKind() const noexcept {
    return state_->engine.OtherKind();
}

template <typename CharT>
const ReadReport& LineConverter<CharT>::Report() const noexcept {
    return state_->engine.Report();
}

template <typename CharT>
std::size_t LineConverter<CharT>::SkippedEntryLines() const noexcept {
    return state_->engine.SkippedEntryLines();
}

template <typename CharT>
std::size_t LineConverter<CharT>::LoneHalves() const noexcept {
    return state_->engine.LoneHalves();
}

// The member bodies are seen only here, so these two instantiations are what the header's extern
// templates link to.
template class LineConverter<char>;
template class LineConverter<char16_t>;

}  // namespace playlist
