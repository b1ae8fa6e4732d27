#include "cli/StreamConvert.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cli/GuessingSource.h"
#include "platform/Errors.h"
#include "platform/Gb18030Bytes.h"
#include "platform/Gb18030Guess.h"
#include "platform/PaneText.h"
#include "platform/TextEncoding.h"
#include "platform/Utf8Text.h"
#include "playlist/LineConverter.h"
#include "playlist/LineSplitter.h"
#include "playlist/ResultSink.h"
#include "text/LineEnds.h"

namespace cli {
namespace {

using platform::ByteOrderMark;
using playlist::LineConverter;
using playlist::LineSplitter;

template <typename CharT>
using DecodeFn = std::function<void(std::string_view, bool, std::basic_string<CharT>&)>;

// Collects result lines, each followed by CR LF (or LF alone), and hands them
// to the sink in large pieces: as they are for UTF-8 (CharT char), or
// through `recode` when it is given; through the encoder for UTF-16 text.
// The engine writes the break after each line.
template <typename CharT, bool kCrLf>
class LineWriter final : public playlist::ResultSink<CharT> {
  public:
    using View = std::basic_string_view<CharT>;

    LineWriter(ByteSink& sink, platform::TextEncoder* encoder, std::size_t capacity, bool mark,
               platform::Utf8ToGb18030* recode)
        : playlist::ResultSink<CharT>(kLineEnd),
          sink_(sink),
          encoder_(encoder),
          recode_(recode),
          buffer_(new CharT[capacity]),
          capacity_(capacity),
          markWritten_(!mark) {}

    void Take(const playlist::ResultLines<CharT>& lines) override {
        const View all = lines.Text();
        if (all.data() == buffer_.get() + size_) {  // written where Lend() said
            size_ += all.size();
            started_ = true;
            return;
        }
        if (size_ + all.size() <= capacity_) {
            Copy(buffer_.get() + size_, all);
            size_ += all.size();
            started_ = true;
            return;
        }
        for (std::size_t i = 0; i < lines.Count(); ++i) {
            const View line(all.data() + lines.Start(i), lines.Start(i + 1) - lines.Start(i));
            Write({&line, 1}, {});
        }
    }

    void TakeLong(std::span<const View> pieces) override { Write(pieces, kLineEnd); }

    std::span<CharT> Lend(std::size_t size) override {
        if (capacity_ < size) {
            return {};
        }
        if (capacity_ - size_ < size) {
            Flush(false);
        }
        return {buffer_.get() + size_, capacity_ - size_};
    }

    // Result bytes made elsewhere, in the output's encoding, after the lines
    // held.
    void Append(std::string_view bytes) {
        if (bytes.empty()) {
            return;
        }
        started_ = true;
        Flush(false);
        sink_.Write(bytes);
    }

    // Hands over what is held; `last` also ends the encoder's text.
    void Flush(bool last) {
        if (started_) {
            WriteMark();
        }
        if constexpr (sizeof(CharT) == 1) {
            if (size_ != 0 || (last && recode_ != nullptr)) {
                Out(std::string_view(buffer_.get(), size_), last);
            }
        } else {
            if (size_ != 0 || (last && started_)) {
                bytes_.clear();
                encoder_->Encode(std::u16string_view(buffer_.get(), size_), last, bytes_);
                sink_.Write(bytes_);
            }
        }
        size_ = 0;
    }

  private:
    static constexpr std::basic_string_view<CharT> kLineEnd =
        kCrLf ? text::CrLf<CharT>() : text::CrLf<CharT>().substr(1);

    // One line: `pieces`, then `end`.
    void Write(std::span<const View> pieces, View end) {
        std::size_t length = end.size();
        for (const View piece : pieces) {
            length += piece.size();
        }
        if (size_ + length > capacity_) {
            Flush(false);
            if (length > capacity_) {
                // A line longer than the buffer goes out piece by piece: a
                // copy of it would double the memory a long line costs.
                started_ = true;
                WriteMark();
                for (const View piece : pieces) {
                    Pass(piece);
                }
                Pass(end);
                return;
            }
        }
        CharT* out = buffer_.get() + size_;
        for (const View piece : pieces) {
            out = Copy(out, piece);
        }
        Copy(out, end);
        size_ += length;
        started_ = true;
    }

    void WriteMark() {
        if (!markWritten_) {
            markWritten_ = true;
            if constexpr (sizeof(CharT) == 1) {
                sink_.Write(platform::kUtf8Mark);
            } else {
                sink_.Write(encoder_->Mark());
            }
        }
    }

    // Writes `piece` past the buffer, encoded a buffer's length at a time.
    void Pass(std::basic_string_view<CharT> piece) {
        if constexpr (sizeof(CharT) == 1) {
            if (!piece.empty()) {
                Out(piece, false);
            }
        } else {
            for (std::size_t at = 0; at < piece.size(); at += capacity_) {
                bytes_.clear();
                encoder_->Encode(piece.substr(at, capacity_), false, bytes_);
                sink_.Write(bytes_);
            }
        }
    }

    void Out(std::string_view bytes, bool last) {
        if (recode_ == nullptr) {
            sink_.Write(bytes);
            return;
        }
        bytes_.clear();
        recode_->Encode(bytes, last, bytes_);
        if (!bytes_.empty()) {
            sink_.Write(bytes_);
        }
    }

    static CharT* Copy(CharT* out, std::basic_string_view<CharT> piece) noexcept {
        // Empty pieces (an address without a substitute before it) may have no data.
        if (!piece.empty()) {
            std::memcpy(out, piece.data(), piece.size() * sizeof(CharT));
        }
        return out + piece.size();
    }

    ByteSink& sink_;
    platform::TextEncoder* encoder_;
    platform::Utf8ToGb18030* recode_;
    std::unique_ptr<CharT[]> buffer_;
    std::size_t capacity_;
    std::size_t size_ = 0;
    std::string bytes_;
    bool started_ = false;
    bool markWritten_;
};

// Makes room in the line buffer for the next decoding of at most `need`
// units. A long unfinished line of a file of known size gets room for the
// `remaining` bytes at once: growing copies a line, and while it is copied it
// is held twice; room never written to costs no memory. The room a long line
// took is given back once the line is gone.
template <typename CharT>
void MakeRoom(std::basic_string<CharT>& buffer, std::size_t need, std::uint64_t remaining) {
    if (buffer.capacity() - buffer.size() >= 2 * need) {
        if (buffer.size() < need && buffer.capacity() > 8 * need) {
            buffer.shrink_to_fit();
            buffer.reserve(2 * need);
        }
        return;
    }
    const std::size_t doubled = std::max(buffer.size() + 2 * need, 2 * buffer.size());
    std::size_t wanted = doubled;
    if (buffer.size() >= need && remaining > 0) {
        wanted = static_cast<std::size_t>(
            std::min<std::uint64_t>(buffer.size() + remaining + 2 * need, buffer.max_size() / 2));
    }
    try {
        buffer.reserve(wanted);
    } catch (const std::exception&) {
        buffer.reserve(doubled);
    }
}

// A worker's own decoder and, for GB18030 output, its own encoder back:
// they keep state and fill tables as they go, so no two threads share one.
class PieceCoders {
  public:
    virtual ~PieceCoders() = default;
    virtual void Decode(std::string_view bytes, bool last, std::string& out) = 0;
    virtual std::uint64_t Replaced() const noexcept = 0;
    platform::Utf8ToGb18030* Recode() noexcept { return recode_ ? &*recode_ : nullptr; }

  protected:
    std::optional<platform::Utf8ToGb18030> recode_;
};

template <typename Decoder>
class CodersOf final : public PieceCoders {
  public:
    // `recodeTo`: the GB18030 code page the result goes back to, if any.
    template <typename... Args>
    explicit CodersOf(const std::string* recodeTo, Args&&... args)
        : decoder_(std::forward<Args>(args)...) {
        if (recodeTo != nullptr) {
            recode_.emplace(*recodeTo);
        }
    }
    void Decode(std::string_view bytes, bool last, std::string& out) override {
        decoder_.Decode(bytes, last, out);
    }
    std::uint64_t Replaced() const noexcept override { return decoder_.Replaced(); }

  private:
    Decoder decoder_;
};

using MakeCoders = std::function<std::unique_ptr<PieceCoders>()>;

// How a list's pieces may be decoded apart.
struct ApartCoders {
    std::function<bool()> decided;  // false while the decoding may still change
    MakeCoders make;
};

// Converts the lines of a separable list (LineConverter::Separable()) in
// pieces on threads of their own: the calling thread reads the input and
// cuts it into pieces that end at a line feed, workers decode each, find the
// heading its lines leave, take the heading in force at its start from the
// piece before and convert it, and a writing thread hands the results on and
// takes the converters back in the input's order, so reading, converting and
// writing go on at once. Few pieces are on the way, and their memory is used
// again. A read that holds a NUL or no line feed goes back to being read a
// line at a time, whose rules for them are not repeated here.
template <typename Writer>
class ApartConversion {
  public:
    // `capacity`: the size of each read, as a line at a time reads.
    ApartConversion(LineConverter<char>& whole, MakeCoders make, std::size_t pieceSize,
                    std::size_t capacity)
        : whole_(whole),
          model_(whole.Piece({})),
          make_(std::move(make)),
          pieceSize_(pieceSize),
          capacity_(capacity),
          threads_(std::clamp(std::thread::hardware_concurrency(), 1U, kMostWorkers)),
          slots_(threads_ + 2),
          stage_(capacity, '\0') {}

    ~ApartConversion() {
        Stop();
        for (std::thread& worker : workers_) {
            worker.join();
        }
    }
    ApartConversion(const ApartConversion&) = delete;
    ApartConversion& operator=(const ApartConversion&) = delete;

    // Converts the input from `bytes`, the rest of a read from a line's
    // start, to its end, or to a read that holds no line feed (a long line)
    // or a NUL (which ends the text), returned with what came before it
    // since its line's start, for reading a line at a time; `ended` tells
    // which.
    std::string Run(ByteSource& source, std::string_view bytes, bool& ended, Writer& writer) {
        std::copy(bytes.begin(), bytes.end(), stage_.begin());
        stageAt_ = 0;
        stageSize_ = bytes.size();
        checked_ = false;
        carry_.clear();
        chainHeading_.assign(whole_.Heading());
        chainAt_ = filled_;
        readingDone_ = false;
        std::exception_ptr writeError;
        std::thread writing([&] {
            try {
                WritePieces(writer, ended);
            } catch (...) {
                writeError = std::current_exception();
                Stop();
            }
        });
        std::string back;
        std::exception_ptr readError;
        try {
            back = ReadPieces(source);
        } catch (...) {
            readError = std::current_exception();
            Stop();
        }
        {
            const std::lock_guard lock(mutex_);
            readingDone_ = true;
        }
        done_.notify_all();
        writing.join();
        // What went wrong first in the input's order.
        if (writeError) {
            std::rethrow_exception(writeError);
        }
        if (readError) {
            std::rethrow_exception(readError);
        }
        return back;
    }

    // What the pieces taken back held: their lines, the bytes replaced.
    std::size_t Lines() const noexcept { return lines_; }
    std::uint64_t Replaced() const noexcept { return replaced_; }

  private:
    // Writing the result is what takes longest: a few workers keep up with it.
    static constexpr unsigned kMostWorkers = 4;

    struct Slot {
        std::string raw;  // its first rawSize bytes; kept at its size, so never filled anew
        std::size_t rawSize = 0;
        std::string text;   // decoded
        std::string out;    // the result's bytes
        bool last = false;  // the input ends with it
        bool done = false;
        std::unique_ptr<LineConverter<char>> converter;
        std::size_t lines = 0;
        std::uint64_t replaced = 0;
        std::exception_ptr error;
    };

    void Stop() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        work_.notify_all();
        chain_.notify_all();
        done_.notify_all();
        room_.notify_all();
    }

    // Reads pieces while there is room for them; returns what goes back to
    // reading a line at a time, if anything.
    std::string ReadPieces(ByteSource& source) {
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                room_.wait(lock, [&] { return stop_ || filled_ - written_ < slots_.size(); });
                if (stop_) {
                    return {};
                }
            }
            Slot& slot = slots_[filled_ % slots_.size()];
            std::string back;
            if (!Fill(source, slot, back)) {
                return back;
            }
            bool more = false;
            {
                const std::lock_guard lock(mutex_);
                ++filled_;
                more = idle_ == 0 && workers_.size() < threads_;
            }
            if (more) {
                workers_.emplace_back([this, coders = make_()]() { Work(*coders); });
            }
            work_.notify_one();
            if (slot.last) {
                return {};
            }
        }
    }

    // Hands on the pieces' results in order, until the reading is done and
    // every piece read is written.
    void WritePieces(Writer& writer, bool& ended) {
        for (;;) {
            Slot* slot = nullptr;
            {
                std::unique_lock lock(mutex_);
                done_.wait(lock, [&] {
                    return stop_ || (written_ < filled_ && Oldest().done) ||
                           (readingDone_ && written_ == filled_);
                });
                if (stop_ || written_ == filled_) {
                    return;
                }
                slot = &Oldest();
            }
            if (slot->error) {
                std::rethrow_exception(slot->error);
            }
            writer.Append(slot->out);
            whole_.Join(*slot->converter);
            replaced_ += slot->replaced;
            lines_ += slot->lines;
            ended = ended || slot->last;
            {
                const std::lock_guard lock(mutex_);
                ++written_;
            }
            room_.notify_one();
        }
    }

    Slot& Oldest() noexcept { return slots_[written_ % slots_.size()]; }

    // Cuts the next piece into `slot`: the carry and a read's bytes up to a
    // line feed, a piece's size or more. A read is made as a line at a time
    // makes it, so that one holding a NUL goes back whole with the carry
    // (`back`, false returned): a line at a time decodes such a read to its
    // end, and counts what does not decode in it. So does a read without a
    // line feed, whose line a line at a time holds only once.
    bool Fill(ByteSource& source, Slot& slot, std::string& back) {
        slot.done = false;
        slot.error = nullptr;
        slot.converter.reset();
        slot.last = false;
        if (stageAt_ == stageSize_) {
            stageAt_ = 0;
            stageSize_ = source.Read(stage_.data(), stage_.size());
            checked_ = false;
            if (stageSize_ == 0) {
                Take(slot, {});
                slot.last = true;
                return true;
            }
        }
        const std::string_view rest(stage_.data() + stageAt_, stageSize_ - stageAt_);
        if (!checked_) {
            checked_ = true;
            if (rest.find('\0') != rest.npos) {
                back = carry_;
                back += rest;
                carry_.clear();
                stageAt_ = stageSize_;
                return false;
            }
        }
        const std::size_t room = pieceSize_ > carry_.size() ? pieceSize_ - carry_.size() : 1;
        std::size_t feed = rest.substr(0, room).rfind('\n');
        if (feed == rest.npos) {
            feed = rest.find('\n', room);
        }
        if (feed == rest.npos) {
            back = carry_;
            back += rest;
            carry_.clear();
            stageAt_ = stageSize_;
            return false;
        }
        Take(slot, rest.substr(0, feed + 1));
        stageAt_ += feed + 1;
        if (const std::string_view after = rest.substr(feed + 1); after.find('\n') == after.npos) {
            carry_.assign(after);
            stageAt_ = stageSize_;
        }
        return true;
    }

    // The carry and then `bytes` as the slot's piece.
    void Take(Slot& slot, std::string_view bytes) {
        const std::size_t size = carry_.size() + bytes.size();
        if (slot.raw.size() < size) {
            slot.raw.resize(std::max(size, pieceSize_));
        }
        std::copy(carry_.begin(), carry_.end(), slot.raw.begin());
        std::copy(bytes.begin(), bytes.end(), slot.raw.begin() + carry_.size());
        slot.rawSize = size;
        carry_.clear();
    }

    void Work(PieceCoders& coders) {
        StringSink sink;
        Writer writer(sink, nullptr, capacity_, false, coders.Recode());
        std::string heading;
        for (;;) {
            std::uint64_t at = 0;
            {
                std::unique_lock lock(mutex_);
                ++idle_;
                work_.wait(lock, [&] { return stop_ || taken_ < filled_; });
                --idle_;
                if (stop_) {
                    return;
                }
                at = taken_++;
            }
            Slot& slot = slots_[at % slots_.size()];
            LineSplitter<char> lines;
            lines.Buffer().swap(slot.text);
            lines.Buffer().clear();
            std::string_view found;
            bool hasHeading = false;
            try {
                const std::uint64_t before = coders.Replaced();
                coders.Decode(std::string_view(slot.raw.data(), slot.rawSize), slot.last,
                              lines.Buffer());
                slot.replaced = coders.Replaced() - before;
                hasHeading = LineConverter<char>::LastHeading(lines.Buffer(), found);
            } catch (...) {
                slot.error = std::current_exception();
            }
            {
                // The pieces are taken in order: the one before is on its way here.
                std::unique_lock lock(mutex_);
                chain_.wait(lock, [&] { return stop_ || chainAt_ == at; });
                if (stop_) {
                    return;
                }
                heading = chainHeading_;
                if (hasHeading) {
                    chainHeading_.assign(found);
                }
                ++chainAt_;
            }
            chain_.notify_all();
            if (!slot.error) {
                try {
                    slot.converter = model_->Piece(heading);
                    slot.converter->FeedLines(lines, true, writer);
                    writer.Flush(false);
                    slot.lines = lines.Taken();
                    slot.out.swap(sink.Bytes());
                    sink.Bytes().clear();
                } catch (...) {
                    slot.error = std::current_exception();
                }
            }
            slot.text.swap(lines.Buffer());
            {
                const std::lock_guard lock(mutex_);
                slot.done = true;
            }
            done_.notify_one();
        }
    }

    LineConverter<char>& whole_;
    // What the workers' converters are made from.
    const std::unique_ptr<LineConverter<char>> model_;
    const MakeCoders make_;
    const std::size_t pieceSize_;
    const std::size_t capacity_;
    const unsigned threads_;
    std::vector<Slot> slots_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable work_;   // a piece to take, or stop
    std::condition_variable chain_;  // the heading chain went on
    std::condition_variable done_;   // a piece converted, or the reading done
    std::condition_variable room_;   // a piece written
    bool stop_ = false;
    bool readingDone_ = false;
    std::size_t idle_ = 0;
    // Pieces read, taken by a worker and written, counted from the start.
    std::uint64_t filled_ = 0;
    std::uint64_t taken_ = 0;
    std::uint64_t written_ = 0;
    // The heading in force after the pieces before chainAt_.
    std::string chainHeading_;
    std::uint64_t chainAt_ = 0;
    std::size_t lines_ = 0;
    std::uint64_t replaced_ = 0;
    // The reading's: the last read, where its pieces have come to, and what
    // follows its last line feed, which waits for the next read.
    std::string stage_;
    std::size_t stageAt_ = 0;
    std::size_t stageSize_ = 0;
    bool checked_ = false;  // for a NUL
    std::string carry_;
};

// Runs `run` with the line writer the result's line breaks ask for.
template <typename CharT, typename Run>
StreamOutcome WithLineWriter(ByteSink& sink, platform::TextEncoder* encoder, std::size_t capacity,
                             const Encodings& encodings, Run&& run,
                             platform::Utf8ToGb18030* recode = nullptr) {
    if (encodings.crlf) {
        LineWriter<CharT, true> writer(sink, encoder, capacity, encodings.mark, recode);
        return run(writer);
    }
    LineWriter<CharT, false> writer(sink, encoder, capacity, encodings.mark, recode);
    return run(writer);
}

// Decodes, splits and feeds the whole input, or as much as the converter
// wants; with `coders`, a separable list's lines go apart.
template <typename CharT, typename Writer>
void ReadAll(ByteSource& source, char* raw, std::size_t capacity, std::string_view bytes,
             bool ended, const DecodeFn<CharT>& decode, bool strict, Writer& writer,
             LineConverter<CharT>& converter, LineSplitter<CharT>& lines, std::size_t need,
             bool& longLineLast, const ApartCoders* coders,
             std::optional<ApartConversion<Writer>>& apart) {
    std::string held;  // what the pieces gave back, for reading a line at a time
    bool given = false;
    for (;;) {
        std::basic_string<CharT>& buffer = lines.Buffer();
        if (!converter.WantsLines() || lines.Ended()) {
            if (!strict) {
                break;
            }
            // The rest is decoded where the lines were, and the extended
            // reading may still want its last one at the end.
            converter.Detach();
            lines.Discard();
            MakeRoom(buffer, need, 0);
        } else if (!longLineLast || buffer.capacity() - buffer.size() < need) {
            converter.Detach();
            lines.Compact();
            MakeRoom(buffer, need, source.Remaining() + bytes.size());
        }
        // Else the engine may keep the long line it was last given: while the
        // buffer has room, appending leaves the line where it is, so it need
        // not be copied.
        const auto feed = [&](std::string_view piece, bool last) {
            decode(piece, last, buffer);
            if (const std::size_t fed = converter.FeedLines(lines, last, writer);
                fed != std::basic_string_view<CharT>::npos) {
                longLineLast = fed > capacity;
            }
        };
        if constexpr (sizeof(CharT) == 1) {
            // Once the first line is read, the lines of a separable list go
            // apart from a line feed on; what the pieces gave back is read
            // here whole.
            const bool mayGo =
                coders != nullptr && !ended && !lines.Ended() && !given && converter.WantsLines() &&
                (converter.SourceKind() == playlist::skNone || converter.Separable());
            const std::size_t lineFeed = mayGo ? bytes.find('\n') : bytes.npos;
            given = false;
            if (lineFeed != bytes.npos && coders->decided()) {
                feed(bytes.substr(0, lineFeed + 1), false);
                bytes.remove_prefix(lineFeed + 1);
                if (converter.Separable() && !lines.Ended()) {
                    if (!apart) {
                        // Pieces of a quarter of a read: each hand-over between threads
                        // costs a wake-up, and each piece on the way its memory.
                        apart.emplace(converter, coders->make,
                                      std::max<std::size_t>(capacity / 4, 1), capacity);
                    }
                    held = apart->Run(source, bytes, ended, writer);
                    bytes = held;
                    given = true;
                    longLineLast = false;
                    if (ended) {
                        break;
                    }
                    continue;
                }
            }
        }
        feed(bytes, ended);
        if (ended) {
            break;
        }
        bytes = std::string_view(raw, source.Read(raw, capacity));
        ended = bytes.empty();
    }
}

// Bytes, decoded piece by piece, split into lines and fed to the engine.
// Once the engine needs no more lines the rest is still decoded when the
// decoding is strict: the window refuses the whole file if any of it fails.
template <typename CharT, typename Writer>
StreamOutcome Pump(ByteSource& source, char* raw, std::size_t capacity, std::string_view bytes,
                   bool ended, const DecodeFn<CharT>& decode, bool strict, Writer& writer,
                   playlist::TTargetFormat target, playlist::TReading reading, const Checks& checks,
                   playlist::ByteText byteText = {}, const ApartCoders* coders = nullptr,
                   std::uint64_t* replaced = nullptr) {
    LineConverter<CharT> converter(target, reading, checks.from, checks.joinBackups, byteText);
    LineSplitter<CharT> lines;
    std::optional<ApartConversion<Writer>> apart;
    // The most units `capacity` bytes decode to: a U+FFFD's three UTF-8 bytes
    // (four in GB18030) for each invalid byte, with what an earlier piece
    // left unfinished.
    const std::size_t need = (byteText.gb18030 ? 4 : 3) * capacity + 16;
    bool longLineLast = false;
    try {
        ReadAll(source, raw, capacity, bytes, ended, decode, strict, writer, converter, lines, need,
                longLineLast, coders, apart);
    } catch (const std::bad_alloc&) {
        const std::size_t line = lines.Taken() + (apart ? apart->Lines() : 0) + 1;
        throw NotEnoughMemory(Said("not enough memory to read line %s", {std::to_string(line)}));
    }

    StreamOutcome outcome;
    outcome.kind = converter.SourceKind();
    outcome.otherKind = converter.OtherKind();
    outcome.lines = lines.Taken();
    outcome.nulLine = lines.NulLine();
    if (apart) {
        outcome.lines += apart->Lines();
        if (replaced != nullptr) {
            *replaced = apart->Replaced();
        }
        apart.reset();
    }
    outcome.skippedEntryLines = converter.SkippedEntryLines();
    if (!byteText.loneHalf.empty()) {
        // Each on a line of its own, as an address starts it.
        const std::uint64_t halves = converter.LoneHalves();
        outcome.substituted = {halves, halves};
    }
    try {
        outcome.notice = converter.Finish(writer);
    } catch (const playlist::EStringListError& e) {
        if (checks.listsOnly && outcome.lines == 0) {
            outcome.list = false;
            return outcome;
        }
        writer.Flush(true);
        // The NUL made the last line an entry line without its address.
        if (checks.listsOnly && outcome.nulLine != 0 &&
            e.Index() == static_cast<std::ptrdiff_t>(outcome.lines)) {
            const Message nul = NulByteText(outcome.nulLine);
            throw TranslatedError(
                {Fill("%s; the entry before it has no address line", {nul.english}),
                 Fill(Tr("%s; the entry before it has no address line"), {nul.shown})});
        }
        throw;
    }
    outcome.report = converter.Report();
    outcome.list = outcome.notice || converter.HeaderSeen() || outcome.report.entries > 0;
    // The writer holds no more than a header, far shorter than its buffer:
    // the sink has had nothing.
    if (checks.listsOnly && (!outcome.list || outcome.otherKind)) {
        return outcome;
    }
    writer.Flush(true);
    return outcome;
}

}  // namespace

std::size_t StringSource::Read(char* buffer, std::size_t size) {
    const std::size_t n = std::min(size, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
}

StreamOutcome ConvertStream(ByteSource& source, ByteSink& sink, playlist::TTargetFormat target,
                            const Encodings& encodings, std::size_t bufferSize) {
    return ConvertStream(source, sink, target, encodings, playlist::rdExact, bufferSize);
}

StreamOutcome ConvertStream(ByteSource& source, ByteSink& sink, playlist::TTargetFormat target,
                            const Encodings& encodings, playlist::TReading reading,
                            std::size_t bufferSize) {
    return ConvertStream(source, sink, target, encodings, reading, Checks{}, bufferSize);
}

Message NulByteText(std::size_t line) {
    return Said("line %s holds a NUL byte, which ends the text there", {std::to_string(line)});
}

StreamOutcome ConvertStream(ByteSource& source, ByteSink& sink, playlist::TTargetFormat target,
                            const Encodings& encodings, playlist::TReading reading,
                            const Checks& checks, std::size_t bufferSize) {
    bufferSize = std::max<std::size_t>(bufferSize, 4);
    // Both code pages are checked before the first byte is read.
    platform::TextEncoder encoder(encodings.output);
    std::optional<platform::TextDecoder> pageDecoder(std::in_place, encodings.input);
    const bool utf8Out = platform::IsUtf8(encodings.output);

    // The mark needs the first three bytes, or the end before them.
    const auto raw = std::make_unique_for_overwrite<char[]>(bufferSize);
    std::size_t rawSize = 0;
    bool ended = false;
    platform::MarkSniff sniff;
    std::optional<ByteOrderMark> sniffed;
    while (!sniffed) {
        const std::size_t n = source.Read(raw.get() + rawSize, bufferSize - rawSize);
        std::string_view got(raw.get() + rawSize, n);
        rawSize += n;
        ended = n == 0;
        sniffed = sniff.Take(got, ended);
    }
    const ByteOrderMark mark = *sniffed;
    const std::string_view first(raw.get() + platform::MarkSize(mark),
                                 rawSize - platform::MarkSize(mark));
    const ByteOrderMark unmarkedUtf16 =
        mark == ByteOrderMark::kNone ? platform::UnmarkedUtf16Of(first) : ByteOrderMark::kNone;

    const bool utf8In = mark == ByteOrderMark::kUtf8 ||
                        (mark == ByteOrderMark::kNone && platform::IsUtf8(encodings.input));
    std::optional<GuessingSource> guess;
    if (encodings.guessGb18030 && mark == ByteOrderMark::kNone && utf8In) {
        guess.emplace(source, bufferSize);
    }
    ByteSource& input = guess ? static_cast<ByteSource&>(*guess) : source;
    // Until the guess tells, the bytes are ASCII, which any decoder reads
    // alike and none holds a part of.
    std::optional<bool> gb18030;
    const auto choose = [&](std::string_view bytes, bool last) {
        if (guess && !gb18030) {
            gb18030 = guess->IsGb18030(bytes, last);
        }
        return gb18030.value_or(false);
    };

    StreamOutcome outcome;
    const bool gb18030Bytes = encodings.onBytes && mark == ByteOrderMark::kNone &&
                              platform::IsGb18030CodePage(encodings.input) &&
                              platform::IsGb18030CodePage(encodings.output);
    if (gb18030Bytes && reading == playlist::rdExtended) {
        // The extended rules look back over letters and digits and trim wide
        // blanks, whose bytes GB18030 uses inside other characters: they run
        // on UTF-8, and only what is written goes back to GB18030.
        platform::Gb18030ToUtf8 decoder(encodings.input);
        platform::Utf8ToGb18030 recode(encodings.output);
        const DecodeFn<char> decode = [&decoder](std::string_view bytes, bool last,
                                                 std::string& out) {
            decoder.Decode(bytes, last, out);
        };
        Encodings unmarked = encodings;
        unmarked.mark = false;  // GB18030 has none
        const ApartCoders coders{[] { return true; },
                                 [&encodings] {
                                     return std::make_unique<CodersOf<platform::Gb18030ToUtf8>>(
                                         &encodings.output, encodings.input);
                                 }};
        std::uint64_t replacedApart = 0;
        outcome = WithLineWriter<char>(
            sink, nullptr, bufferSize, unmarked,
            [&](auto& writer) {
                return Pump<char>(input, raw.get(), bufferSize, first, ended, decode, false, writer,
                                  target, reading, checks,
                                  playlist::ByteText{false, platform::kUtf8LoneHalf}, &coders,
                                  &replacedApart);
            },
            &recode);
        outcome.replacedBytes = decoder.Replaced() + replacedApart;
    } else if (gb18030Bytes) {
        platform::Gb18030Bytes decoder(encodings.input);
        std::string loneHalf;
        platform::TextEncoder(encodings.output)
            .Encode(std::u16string(1, char16_t{0xDC00}), true, loneHalf);
        const DecodeFn<char> decode = [&decoder](std::string_view bytes, bool last,
                                                 std::string& out) {
            decoder.Decode(bytes, last, out);
        };
        Encodings unmarked = encodings;
        unmarked.mark = false;  // GB18030 has none
        outcome = WithLineWriter<char>(sink, nullptr, bufferSize, unmarked, [&](auto& writer) {
            return Pump<char>(input, raw.get(), bufferSize, first, ended, decode, false, writer,
                              target, reading, checks, playlist::ByteText{true, loneHalf});
        });
        outcome.replacedBytes = decoder.Replaced();
    } else if (utf8In && utf8Out) {
        platform::Utf8Decoder decoder(mark == ByteOrderMark::kUtf8);
        std::optional<platform::Gb18030ToUtf8> gbDecoder;
        const DecodeFn<char> decode = [&](std::string_view bytes, bool last, std::string& out) {
            if (!gbDecoder && choose(bytes, last)) {
                gbDecoder.emplace();
            }
            if (gbDecoder) {
                gbDecoder->Decode(bytes, last, out);
            } else {
                decoder.Decode(bytes, last, out);
            }
        };
        const bool strict = mark == ByteOrderMark::kUtf8;
        // Once the guess has told, the pieces are decoded as it told.
        const ApartCoders coders{
            [&] { return !guess || gb18030.has_value(); },
            [&]() -> std::unique_ptr<PieceCoders> {
                if (gbDecoder) {
                    return std::make_unique<CodersOf<platform::Gb18030ToUtf8>>(nullptr);
                }
                return std::make_unique<CodersOf<platform::Utf8Decoder>>(nullptr, strict);
            }};
        std::uint64_t replacedApart = 0;
        outcome = WithLineWriter<char>(sink, nullptr, bufferSize, encodings, [&](auto& writer) {
            return Pump<char>(input, raw.get(), bufferSize, first, ended, decode, strict, writer,
                              target, reading, checks, {}, &coders, &replacedApart);
        });
        outcome.replacedBytes =
            (gbDecoder ? gbDecoder->Replaced() : decoder.Replaced()) + replacedApart;
    } else {
        DecodeFn<char16_t> decode;
        std::optional<platform::Utf16BytesDecoder> utf16;
        if (mark == ByteOrderMark::kUtf8) {
            pageDecoder.emplace("UTF-8", platform::OnInvalid::kThrow);
        } else if (mark != ByteOrderMark::kNone) {
            utf16.emplace(mark == ByteOrderMark::kUtf16Le);
        }
        if (utf16) {
            decode = [&utf16](std::string_view bytes, bool last, std::u16string& out) {
                utf16->Decode(bytes, last, out);
            };
        } else {
            decode = [&](std::string_view bytes, bool last, std::u16string& out) {
                if (!gb18030 && choose(bytes, last)) {
                    pageDecoder.emplace(platform::Gb18030CodePage());
                }
                pageDecoder->Decode(bytes, last, out);
            };
        }
        outcome =
            WithLineWriter<char16_t>(sink, &encoder, bufferSize, encodings, [&](auto& writer) {
                return Pump<char16_t>(input, raw.get(), bufferSize, first, ended, decode,
                                      mark == ByteOrderMark::kUtf8, writer, target, reading,
                                      checks);
            });
        outcome.replacedBytes = utf16 ? 0 : pageDecoder->Replaced();
        outcome.substituted = encoder.Substituted();
    }
    outcome.guessedGb18030 = gb18030.value_or(false);
    // Read in an encoding that is not UTF-16, its NULs end the text at once.
    if (outcome.nulLine == 1) {
        outcome.unmarkedUtf16 = unmarkedUtf16;
    }
    switch (mark) {
        case ByteOrderMark::kUtf8:
            outcome.inputEncoding = "UTF-8";
            break;
        case ByteOrderMark::kUtf16Le:
            outcome.inputEncoding = "UTF-16LE";
            break;
        case ByteOrderMark::kUtf16Be:
            outcome.inputEncoding = "UTF-16BE";
            break;
        case ByteOrderMark::kNone:
            outcome.inputEncoding =
                outcome.guessedGb18030 ? platform::Gb18030CodePage() : encodings.input;
            break;
    }
    return outcome;
}

}  // namespace cli
