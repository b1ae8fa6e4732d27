#pragma once

// The conversion engine, compiled only into the engine's own files, where
// the writing of result lines is inlined into the reading of source lines.
// Callers use LineConverter.h and ConvertText.h.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "playlist/AsciiFold.h"
#include "playlist/ConvertPlaylist.h"
#include "playlist/LineConverter.h"
#include "playlist/ResultSink.h"
#include "playlist/detail/ExtendedLines.h"
#include "text/FindUnits.h"

namespace playlist {
namespace detail {

// The markers are ASCII, so one spelling serves UTF-8 (char) and UTF-16
// (char16_t) text: no byte of a multi-byte UTF-8 character is ASCII, and no
// UTF-16 unit of a non-ASCII character is either.
template <typename CharT, std::size_t N>
struct Marker {
    std::array<CharT, N - 1> chars{};
    constexpr explicit Marker(const char (&text)[N]) noexcept {
        for (std::size_t i = 0; i + 1 < N; ++i) {
            chars[i] = static_cast<CharT>(text[i]);
        }
    }
    constexpr std::basic_string_view<CharT> View() const noexcept {
        return {chars.data(), chars.size()};
    }
};

template <typename CharT>
struct Markers {
    static constexpr Marker<CharT, 13> kDplHeader{"DAUMPLAYLIST"};
    static constexpr Marker<CharT, 8> kM3uHeader{"#EXTM3U"};
    static constexpr Marker<CharT, 8> kDplTitle{"*title*"};
    static constexpr Marker<CharT, 7> kDplFile{"*file*"};
    static constexpr Marker<CharT, 10> kDplPlayed{"*played*0"};
    static constexpr Marker<CharT, 12> kM3uEntry{"#EXTINF:-1,"};
    static constexpr Marker<CharT, 8> kM3uEntryLoose{"#EXTINF"};
    static constexpr Marker<CharT, 2> kTxtSeparator{","};
    // What the extended reading writes of groups, and before a TXT name or
    // group that would begin a comment.
    static constexpr Marker<CharT, 9> kTxtHeading{",#genre#"};
    static constexpr Marker<CharT, 2> kTxtEscape{" "};
    static constexpr Marker<CharT, 25> kM3uGroupEntry{"#EXTINF:-1 group-title=\""};
    static constexpr Marker<CharT, 3> kM3uGroupEnd{"\","};
    // U+FFFD, what an encoder writes for a lone surrogate.
    static constexpr Marker<CharT, 4> kReplacement{"\xEF\xBF\xBD"};
};

// The text after the first occurrence of the marker, if the line holds it.
// Inlined where the marker is known, so that its comparison is too.
template <typename CharT>
[[gnu::always_inline]] inline bool TextAfter(std::basic_string_view<CharT> line,
                                             std::basic_string_view<CharT> marker,
                                             std::basic_string_view<CharT>& rest) noexcept {
    const std::size_t at = line.find(marker);
    if (at == line.npos) {
        return false;
    }
    rest = line;
    rest.remove_prefix(at + marker.size());
    return true;
}

// An address as written: `lead` stands for a lone low surrogate that UTF-8
// cannot hold, so it is already its encoder's substitute.
template <typename CharT>
struct Address {
    std::basic_string_view<CharT> lead;
    std::basic_string_view<CharT> rest;
};

// The line without its first five characters, counted in UTF-16 units as the
// window counts them.
inline Address<char16_t> DropFiveUnits(std::u16string_view line) noexcept {
    constexpr std::size_t kDropped = 5;
    return {{}, line.size() > kDropped ? line.substr(kDropped) : std::u16string_view()};
}

// In UTF-8 a character beyond U+FFFF is two units; when the fifth unit is
// its first half, the second half is left alone at the address's start.
inline Address<char> DropFiveUnits(std::string_view line) noexcept {
    constexpr std::size_t kDropped = 5;
    std::size_t units = 0;
    std::size_t at = 0;
    while (units < kDropped && at < line.size()) {
        const auto lead = static_cast<unsigned char>(line[at]);
        const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        units += length == 4 ? 2 : 1;
        at += length;
    }
    if (units < kDropped) {
        return {};
    }
    const std::string_view rest = line.substr(std::min(at, line.size()));
    return {units > kDropped ? Markers<char>::kReplacement.View() : std::string_view(), rest};
}

// The same over GB18030 bytes: a character is one byte, two, or four with a
// digit second, which beyond U+FFFF (leads from 0x90) is two units.
inline Address<char> DropFiveGb18030Units(std::string_view line,
                                          std::string_view loneHalf) noexcept {
    constexpr std::size_t kDropped = 5;
    std::size_t units = 0;
    std::size_t at = 0;
    while (units < kDropped && at < line.size()) {
        const auto lead = static_cast<unsigned char>(line[at]);
        const bool four =
            lead >= 0x81 && at + 1 < line.size() && line[at + 1] >= '0' && line[at + 1] <= '9';
        units += four && lead >= 0x90 ? 2 : 1;
        at += lead < 0x81 ? 1 : four ? 4 : 2;
    }
    if (units < kDropped) {
        return {};
    }
    const std::string_view rest = line.substr(std::min(at, line.size()));
    return {units > kDropped ? loneHalf : std::string_view(), rest};
}

template <typename CharT>
Address<CharT> DplAddress(std::basic_string_view<CharT> lineBefore,
                          const ByteText& bytes) noexcept {
    std::basic_string_view<CharT> address;
    if (TextAfter(lineBefore, Markers<CharT>::kDplFile.View(), address)) {
        return {{}, address};
    }
    if constexpr (sizeof(CharT) == 1) {
        if (bytes.gb18030) {
            return DropFiveGb18030Units(lineBefore, bytes.loneHalf);
        }
        Address<char> address = DropFiveUnits(lineBefore);
        if (!address.lead.empty() && !bytes.loneHalf.empty()) {
            address.lead = bytes.loneHalf;
        }
        return address;
    } else {
        return DropFiveUnits(lineBefore);
    }
}

// 1, 2, 3... as text, counted up in its digits: an entry of DPL needs its
// number three times.
template <typename CharT>
class EntryNumber {
  public:
    std::basic_string_view<CharT> Next() noexcept {
        std::size_t at = digits_.size();
        while (at > start_ && digits_[at - 1] == CharT('9')) {
            digits_[--at] = CharT('0');
        }
        if (at == start_) {
            digits_[--start_] = CharT('1');
        } else {
            ++digits_[at - 1];
        }
        return {digits_.data() + start_, digits_.size() - start_};
    }

  private:
    std::array<CharT, 24> digits_{};  // room for every unsigned long long
    std::size_t start_ = digits_.size();
};

// The kind of a list, decided by its first line only.
template <typename CharT>
TSourceKind KindOfFirstLine(std::basic_string_view<CharT> firstLine) noexcept {
    using M = Markers<CharT>;
    if (StartsWithFolded(firstLine, M::kDplHeader.View())) {
        return skDpl;
    }
    if (StartsWithFolded(firstLine, M::kM3uHeader.View())) {
        return skM3u;
    }
    return skNone;
}

// Room for the result lines of one batch, kept for the whole conversion.
template <typename CharT>
struct BatchRoom {
    static constexpr std::size_t kUnits = 8192;
    static constexpr std::size_t kLines = 512;
    // Beyond kUnits: room for a short line end written at its longest.
    std::array<CharT, kUnits + 2> units;
    std::array<std::size_t, kLines + 1> bounds;
};

// The engine's sink: gathers result lines and hands them to a ResultSink a
// batch at a time. A line too long for the room goes on as its pieces.
template <typename CharT>
class ResultBatch {
  public:
    using View = std::basic_string_view<CharT>;

    ResultBatch(ResultSink<CharT>& sink, BatchRoom<CharT>& room)
        : sink_(sink), room_(room), lineEnd_(sink.LineEnd()) {
        short_ = lineEnd_.size() <= shortEnd_.size();
        if (short_) {
            std::copy(lineEnd_.begin(), lineEnd_.end(), shortEnd_.begin());
        }
        room_.bounds[0] = 0;
        Borrow();
    }
    ResultBatch(const ResultBatch&) = delete;
    ResultBatch& operator=(const ResultBatch&) = delete;

    // Called for every line: kept inline in the engine's writers.
    template <typename... Pieces>
    [[gnu::always_inline]] void operator()(Pieces... pieces) {
        const std::size_t length = (pieces.size() + ... + lineEnd_.size());
        if (size_ + length > BatchRoom<CharT>::kUnits || lines_ == BatchRoom<CharT>::kLines) {
            Hand();
            if (length > BatchRoom<CharT>::kUnits) {
                const View all[] = {pieces...};
                sink_.TakeLong(all);
                Borrow();
                return;
            }
        }
        CharT* out = units_ + size_;
        ((out = Copy(out, pieces)), ...);
        // A short line end (CR LF, LF or none) is written in one move of its
        // longest length.
        if (short_) {
            std::memcpy(out, shortEnd_.data(), sizeof(shortEnd_));
        } else {
            Copy(out, lineEnd_);
        }
        size_ += length;
        room_.bounds[++lines_] = size_;
    }

    // Hands on the lines gathered; every call into the engine ends with it.
    void Hand() {
        if (lines_ == 0) {
            return;
        }
        const ResultLines<CharT> lines(View(units_, size_),
                                       std::span(room_.bounds.data(), lines_ + 1), lineEnd_.size());
        size_ = lines_ = 0;
        sink_.Take(lines);
        Borrow();
    }

  private:
    // Most pieces are a few units long, so they are moved in two fixed
    // moves that may overlap, not by a call: a line is several pieces.
    [[gnu::always_inline]] static CharT* Copy(CharT* out, View piece) noexcept {
        const std::size_t n = piece.size() * sizeof(CharT);
        const auto* from = reinterpret_cast<const char*>(piece.data());
        auto* to = reinterpret_cast<char*>(out);
        if (n > 32) {
            std::memcpy(to, from, n);
        } else if (n >= 16) {
            Move<16>(to, from, n);
        } else if (n >= 8) {
            Move<8>(to, from, n);
        } else if (n >= 4) {
            Move<4>(to, from, n);
        } else if (n != 0) {  // an empty piece may have no data
            to[0] = from[0];
            to[n / 2] = from[n / 2];
            to[n - 1] = from[n - 1];
        }
        return out + piece.size();
    }

    // The first and the last kSize of n bytes, kSize <= n <= 2 kSize.
    template <std::size_t kSize>
    [[gnu::always_inline]] static void Move(char* to, const char* from, std::size_t n) noexcept {
        char head[kSize];
        char tail[kSize];
        std::memcpy(head, from, kSize);
        std::memcpy(tail, from + n - kSize, kSize);
        std::memcpy(to, head, kSize);
        std::memcpy(to + n - kSize, tail, kSize);
    }

    // The lines go where the sink lends room, else into the batch's own.
    void Borrow() {
        constexpr std::size_t kSize = std::tuple_size_v<decltype(room_.units)>;
        const std::span<CharT> lent = sink_.Lend(kSize);
        units_ = lent.size() >= kSize ? lent.data() : room_.units.data();
    }

    ResultSink<CharT>& sink_;
    BatchRoom<CharT>& room_;
    CharT* units_ = nullptr;
    View lineEnd_;
    std::array<CharT, 2> shortEnd_{};
    bool short_;
    std::size_t size_ = 0;
    std::size_t lines_ = 0;
};

// The rules of LineConverter, writing to a ResultBatch.
template <typename CharT>
class LineEngine {
  public:
    using View = std::basic_string_view<CharT>;

    LineEngine(TTargetFormat target, TReading reading, TSourceKind from, bool joinBackups = false,
               ByteText bytes = {}) noexcept
        : target_(target),
          reading_(reading),
          from_(from),
          joinBackups_(joinBackups && reading == rdExtended),
          bytes_(bytes),
          state_(IsTarget(target) ? State::kFirstLine : State::kDone) {}

    bool WantsLines() const noexcept { return state_ == State::kFirstLine || Scanning(); }

    // Inlined into the loops over lines.
    template <typename Sink>
    [[gnu::always_inline]] void Feed(View line, Sink& sink) {
        if (!WantsLines()) {
            return;
        }
        if (reading_ == rdExtended) {
            FeedExtended(line, sink);
            return;
        }
        const std::ptrdiff_t index = count_++;
        if (state_ == State::kFirstLine) {
            Start(line, sink);
        }
        if (state_ == State::kDpl) {
            ScanDpl(index, line, sink);
        } else if (state_ == State::kM3u) {
            ScanM3u(line, sink);
        }
    }

    void Detach() {
        // The backups' name first: it may stand in held_, which kept_'s copy
        // would replace.
        if (!backupName_.empty() && !Within(backupName_, heldBackupName_)) {
            heldBackupName_.assign(backupName_);
            backupName_ = heldBackupName_;
        }
        if (!kept_.empty() && !Within(kept_, held_)) {
            held_.assign(kept_);
            kept_ = held_;
        }
    }

    // Returns whether the notice is requested; throws EStringListError when
    // a read failed. After End().
    bool Finish() const {
        if (!IsTarget(target_)) {
            return false;
        }
        if (reading_ == rdExtended) {
            return notice_;
        }
        if (count_ == 0) {
            throw EStringListError(0);
        }
        if (state_ == State::kFailed) {
            throw EStringListError(failedAt_);
        }
        if (state_ == State::kM3u && entryPending_) {
            throw EStringListError(count_);
        }
        return notice_;
    }

    // Ends the source: writes what the extended reading still holds, a DPL
    // file entry at the end of the list.
    template <typename Sink>
    void End(Sink& sink) {
        if (reading_ == rdExtended && Scanning()) {
            if (state_ == State::kDplExtended && filePending_) {
                WriteFileEntry(kept_, line_, sink);
            } else if (state_ == State::kM3uExtended && entryPending_) {
                EntryLeftOut(entryLine_);
            }
            filePending_ = entryPending_ = false;
            state_ = State::kDone;
        }
        WriteJoined(sink);
    }

    // A TXT list read into M3U leaves a line's successors nothing but the
    // heading in force and what was counted, so its lines still to come may
    // be converted in pieces apart, each from a line's start.
    bool Separable() const noexcept { return state_ == State::kTxtExtended && target_ == tfM3u; }

    // Made like `whole`, this engine reads a piece of the lines after its
    // lines, where `heading` is in force.
    void Resume(const LineEngine& whole, View heading) {
        target_ = whole.target_;
        reading_ = whole.reading_;
        from_ = whole.from_;
        joinBackups_ = whole.joinBackups_;
        bytes_ = whole.bytes_;
        state_ = whole.state_;
        kind_ = whole.kind_;
        sameForm_ = whole.sameForm_;
        heading_.assign(heading);
    }

    View Heading() const noexcept { return heading_; }

    // Whether the lines of `text`, up to a NUL, hold a heading; `group` is
    // the last one's. Every heading holds the marker's '#': only the lines
    // with one are read.
    static bool LastHeading(View text, View& group) noexcept {
        bool found = false;
        const CharT* const units = text.data();
        for (std::size_t at = 0;;) {
            at = text::FindUnits(units, at, text.size(), CharT('#'), CharT('\0'));
            if (at == text.size() || units[at] == CharT('\0')) {
                return found;
            }
            std::size_t start = at;
            while (start > 0 && units[start - 1] != CharT('\n') &&
                   units[start - 1] != CharT('\r')) {
                --start;
            }
            at = text::FindLineEnd(units, at, text.size());
            View first;
            View second;
            if (ReadTxtLine(View(units + start, at - start), first, second) == TxtLine::kHeading) {
                group = first;
                found = true;
            }
        }
    }

    // Takes in what an engine Resume()d from this one read of the lines
    // after this one's.
    void Join(const LineEngine& piece) {
        const ReadReport& read = piece.report_;
        report_.entries += read.entries;
        report_.channels += read.channels;
        report_.entriesWithoutAddress += read.entriesWithoutAddress;
        report_.unreadableLines += read.unreadableLines;
        report_.backupAddresses += read.backupAddresses;
        for (std::size_t kind = 0; kind < kDroppedKindCount; ++kind) {
            report_.dropped[kind].Add(line_ + read.dropped[kind].firstLine,
                                      read.dropped[kind].count);
        }
        for (const std::size_t line : read.leftOutLines) {
            NoteLeftOut(line_ + line);
        }
        loneHalves_ += piece.loneHalves_;
        skipped_ += piece.skipped_;
        heading_ = piece.heading_;
        line_ += piece.line_;
    }

    TSourceKind SourceKind() const noexcept { return kind_; }

    bool HeaderSeen() const noexcept { return header_; }

    bool OtherKind() const noexcept { return otherKind_; }

    const ReadReport& Report() const noexcept { return report_; }

    std::size_t SkippedEntryLines() const noexcept { return skipped_; }

    std::size_t LoneHalves() const noexcept { return loneHalves_; }

  private:
    using M = Markers<CharT>;
    enum class State {
        kFirstLine,
        kDpl,
        kM3u,
        kDplExtended,
        kM3uExtended,
        kTxtExtended,
        kDone,
        kFailed
    };

    static bool IsTarget(TTargetFormat target) noexcept {
        return target == tfTxt || target == tfM3u || target == tfDpl;
    }
    static bool Within(View part, const std::basic_string<CharT>& whole) noexcept {
        const std::less<const CharT*> before;
        return !before(part.data(), whole.data()) &&
               !before(whole.data() + whole.size(), part.data());
    }
    bool Scanning() const noexcept {
        return state_ == State::kDpl || state_ == State::kM3u || state_ == State::kDplExtended ||
               state_ == State::kM3uExtended || state_ == State::kTxtExtended;
    }

    template <typename Sink>
    void Start(View firstLine, Sink& sink) {
        kind_ = KindOfFirstLine(firstLine);
        header_ = kind_ != skNone;
        state_ = State::kDone;
        if (from_ != skNone && kind_ != (from_ == skTxt ? skNone : from_)) {
            otherKind_ = true;
            return;
        }
        if (kind_ == skDpl) {
            if (target_ == tfDpl) {
                notice_ = true;
                return;
            }
            if (target_ == tfM3u) {
                sink(M::kM3uHeader.View());
            }
            state_ = State::kDpl;
        } else if (kind_ == skM3u) {
            if (target_ == tfM3u) {
                notice_ = true;
                return;
            }
            if (target_ == tfDpl) {
                sink(M::kDplHeader.View());
            }
            state_ = State::kM3u;
        }
    }

    // The address comes from the line before the title line.
    template <typename Sink>
    void ScanDpl(std::ptrdiff_t index, View line, Sink& sink) {
        View name;
        if (TextAfter(line, M::kDplTitle.View(), name)) {
            if (index == 0) {
                state_ = State::kFailed;
                failedAt_ = index - 1;
                return;
            }
            const Address<CharT> address = DplAddress(kept_, bytes_);
            loneHalves_ += !address.lead.empty();
            Write(name, address, sink);
        }
        kept_ = line;
    }

    // The address is the whole next line, which is then examined as a line
    // of its own.
    template <typename Sink>
    void ScanM3u(View line, Sink& sink) {
        if (entryPending_) {
            Write(kept_, Address<CharT>{{}, line}, sink);
            entryPending_ = false;
            kept_ = {};
        }
        // Both markers begin with '#', which most lines, the addresses, do not
        // hold; an entry line mostly begins with the entry marker.
        const std::size_t hash = line.find(CharT('#'));
        if (hash == View::npos) {
            return;
        }
        const View from = line.substr(hash);
        View name;
        if (hash == 0 && from.starts_with(M::kM3uEntry.View())) {
            kept_ = from.substr(M::kM3uEntry.View().size());
            entryPending_ = true;
        } else if (TextAfter(from, M::kM3uEntry.View(), name)) {
            kept_ = name;
            entryPending_ = true;
        } else if (FindFolded(from, M::kM3uEntryLoose.View()) != View::npos) {
            ++skipped_;
        }
    }

    // The kind comes from the first line that is not blank; blank lines
    // before it are not part of the list.
    template <typename Sink>
    [[gnu::always_inline]] void FeedExtended(View line, Sink& sink) {
        ++line_;
        const bool first = state_ == State::kFirstLine;
        if (first) {
            const View head = extended::TrimStart(line);
            if (head.empty()) {
                return;
            }
            extended::M3uEntry<CharT> entry;
            if (from_ != skNone) {
                kind_ = from_;
            } else if (KindOfFirstLine(head) == skM3u || extended::ReadM3uEntry(head, entry)) {
                kind_ = skM3u;
            } else if (KindOfFirstLine(head) == skDpl || extended::IsDplLine(head)) {
                kind_ = skDpl;
            } else {
                kind_ = skTxt;
            }
            header_ = kind_ != skTxt && KindOfFirstLine(head) == kind_;
            StartExtended(head, sink);
            if (sameForm_ && header_) {
                // What follows the header on its line is read as a line of
                // its own, an entry joined to an M3U header.
                const std::size_t end = HeaderOf(head).size();
                if (end == head.size()) {
                    return;
                }
                line = Part(head, end);
            }
        }
        if (sameForm_ && !extended::TrimStart(line).empty()) {
            sink(line);
        }
        switch (state_) {
            case State::kDplExtended:
                ScanDplExtended(first, line, sink);
                break;
            case State::kM3uExtended:
                ScanM3uExtended(line, sink);
                break;
            case State::kTxtExtended:
                ScanTxt(line, sink);
                break;
            default:
                break;
        }
    }

    // A list read into its own form keeps every line that is not blank as
    // it stood: its header, when it has one, comes first.
    template <typename Sink>
    void StartExtended(View head, Sink& sink) {
        const TTargetFormat own = kind_ == skM3u ? tfM3u : kind_ == skDpl ? tfDpl : tfTxt;
        state_ = kind_ == skM3u   ? State::kM3uExtended
                 : kind_ == skDpl ? State::kDplExtended
                                  : State::kTxtExtended;
        sameForm_ = own == target_;
        if (sameForm_ && header_) {
            sink(extended::TrimEnd(HeaderOf(head)));
        } else if (target_ == tfM3u) {
            sink(M::kM3uHeader.View());
        } else if (target_ == tfDpl) {
            sink(M::kDplHeader.View());
        }
        if (kind_ == skM3u && header_ && !sameForm_) {
            const View attributes = Part(HeaderOf(head), M::kM3uHeader.View().size());
            report_[Dropped::kHeaderAttribute].Add(line_, extended::CountPairs(attributes));
        }
    }

    // The header's own text on its line: an M3U one ends where an entry
    // joined to it starts.
    View HeaderOf(View head) const noexcept {
        return kind_ == skM3u ? Part(head, 0, FindFolded(head, "#EXTINF:")) : head;
    }

    static View Part(View text, std::size_t from, std::size_t count = View::npos) noexcept {
        return extended::Part(text, from, count);
    }

    // As the exact reading, without its failure; a file line that no title
    // line follows is an entry of its own.
    template <typename Sink>
    void ScanDplExtended(bool first, View line, Sink& sink) {
        View name;
        if (TextAfter(line, M::kDplTitle.View(), name)) {
            if (first) {
                EntryLeftOut(line_);
            } else {
                Address<CharT> address = DplAddress(kept_, bytes_);
                // Read into DPL, the lines stay as they stood.
                loneHalves_ += !address.lead.empty() && !sameForm_;
                if (address.lead.empty()) {
                    address.rest = extended::Unquoted(address.rest);
                }
                WriteChannel(name, address, {}, sink);
            }
            filePending_ = false;
        } else {
            if (filePending_) {
                WriteFileEntry(kept_, line_ - 1, sink);
            }
            filePending_ = line.find(M::kDplFile.View()) != View::npos;
        }
        kept_ = line;
    }

    template <typename Sink>
    void WriteFileEntry(View fileLine, std::size_t lineNumber, Sink& sink) {
        View address;
        TextAfter(fileLine, M::kDplFile.View(), address);
        address = extended::Unquoted(address);
        if (extended::Trim(address).empty()) {
            EntryLeftOut(lineNumber);
            return;
        }
        WriteChannel(extended::LastPathSegment(address), Address<CharT>{{}, address}, {}, sink);
    }

    // The address is the next line that is neither blank nor a comment and
    // reads as an address. The group and request headers are the last
    // #EXTGRP and the #EXTVLCOPT lines since the previous address, so they
    // may stand before or after the entry line.
    template <typename Sink>
    void ScanM3uExtended(View line, Sink& sink) {
        View text = extended::Trim(line);
        if (text.empty()) {
            return;
        }
        if (text.front() == CharT('#')) {
            extended::M3uEntry<CharT> entry;
            View group;
            if (extended::ReadM3uEntry(text, entry)) {
                StartEntry(text, entry);
            } else if (StartsWithFolded(text, M::kM3uHeader.View())) {
                // Some lists begin "#EXTM3U#EXTINF:-1,name".
                if (const std::size_t at = FindFolded(text, "#EXTINF:"); at != View::npos) {
                    text.remove_prefix(at);
                    ScanM3uExtended(text, sink);
                }
            } else if (StartsWithFolded(text, "#EXTINF")) {
                LineLeftOut();
            } else if (extended::IsRequestHeaderLine(text)) {
                requestHeaders_.Add(line_);
            } else if (extended::ReadM3uGroup(text, group)) {
                lineGroup_.assign(group);
            } else if (extended::IsPlayerOptionLine(text)) {
                playerOptions_.Add(line_);
            } else if (!sameForm_) {
                report_[Dropped::kComment].Add(line_);
            }
            return;
        }
        if (entryOpen_ && text.find(CharT('"')) != View::npos) {
            JoinEntry(text);
            return;
        }
        View address;
        const bool isAddress = extended::ReadM3uAddress(text, address);
        if (entryPending_) {
            if (isAddress) {
                WriteEntry(address, sink);
            }
        } else if (isAddress && entrySeen_) {
            WriteBackup(backupName_, Address<CharT>{{}, address}, backupGroup_, sink);
        } else {
            LineLeftOut();
        }
    }

    void StartEntry(View text, const extended::M3uEntry<CharT>& entry) {
        // No address from here on is the last channel's backup; its name may
        // stand in lines the new entry's holding reuses.
        backupName_ = backupGroup_ = {};
        if (entryPending_) {
            EntryLeftOut(entryLine_);
            // What came since the entry line was the entry's, lost with it.
            requestHeaders_ = playerOptions_ = {};
            lineGroup_.clear();
        }
        entryPending_ = true;
        entrySeen_ = true;
        entryLine_ = line_;
        entryOpen_ = entry.open;
        if (entryOpen_) {
            HoldEntry(text);
        } else {
            TakeEntry(entry);
        }
    }

    // An entry line with quotes left open is held whole, as its next line may
    // complete it. Rare, and kept out of the way of the common path.
    [[gnu::noinline]] void HoldEntry(View text) {
        held_.assign(text);
        extended::M3uEntry<CharT> held;
        extended::ReadM3uEntry(View(held_), held);
        TakeEntry(held);
    }

    void TakeEntry(const extended::M3uEntry<CharT>& entry) {
        kept_ = entry.name;
        // Most channels are in the group of the one before.
        if (entry.group != View(attributeGroup_)) {
            attributeGroup_.assign(entry.group);
        }
        logo_ = entry.logo;
        epgId_ = entry.epgId;
        catchup_ = entry.catchup;
        other_ = entry.other;
        duration_ = entry.duration;
        tvgName_ = !entry.tvgName.empty() && entry.tvgName != entry.name;
    }

    // An entry line broken inside a quoted value, often tvg-name, goes on in
    // the line that closes the quotes; read once, as one line.
    [[gnu::noinline]] void JoinEntry(View rest) {
        std::basic_string<CharT> joined = held_;
        joined += CharT(' ');
        joined.append(rest);
        held_ = std::move(joined);
        extended::M3uEntry<CharT> entry;
        extended::ReadM3uEntry(View(held_), entry);
        TakeEntry(entry);
        entryOpen_ = false;
    }

    // What the target cannot hold of the channel written is counted once for
    // the channel; lines by their number.
    template <typename Sink>
    void WriteEntry(View address, Sink& sink) {
        if (!sameForm_) {
            const auto add = [this](Dropped kind, bool had) {
                if (had) {
                    report_[kind].Add(entryLine_);
                }
            };
            add(Dropped::kLogo, logo_);
            add(Dropped::kEpgId, epgId_);
            add(Dropped::kCatchup, catchup_);
            add(Dropped::kName, tvgName_);
            add(Dropped::kAttribute, other_);
            add(Dropped::kDuration, duration_);
            report_[Dropped::kRequestHeader].Add(requestHeaders_.firstLine, requestHeaders_.count);
            report_[Dropped::kPlayerOption].Add(playerOptions_.firstLine, playerOptions_.count);
        }
        // Addresses on the lines that follow are its backups, of its name and
        // group: kept without a copy, as the group's lines are swapped aside
        // and the name is detached with the lines.
        if (attributeGroup_.empty()) {
            backupLineGroup_.swap(lineGroup_);
            backupGroup_ = backupLineGroup_;
        } else {
            backupGroup_ = attributeGroup_;
        }
        backupName_ = kept_;
        WriteChannel(kept_, Address<CharT>{{}, address}, backupGroup_, sink);
        entryPending_ = entryOpen_ = false;
        kept_ = {};
        requestHeaders_ = playerOptions_ = {};
        lineGroup_.clear();
    }

    enum class TxtLine { kNothing, kChannel, kHeading, kUnreadable };

    // What a TXT line is: a channel (`first` its name, `second` its
    // addresses), a heading (`first` its group), a comment or blank line
    // (nothing), or none of them.
    [[gnu::always_inline]] static TxtLine ReadTxtLine(View line, View& first,
                                                      View& second) noexcept {
        if (extended::IsTxtComment(line)) {
            return TxtLine::kNothing;
        }
        const View text = extended::Trim(line);
        if (text.empty()) {
            return TxtLine::kNothing;
        }
        if (extended::ReadTxtChannel(text, first, second)) {
            return TxtLine::kChannel;
        }
        if (extended::ReadTxtHeading(text, first)) {
            return TxtLine::kHeading;
        }
        // An indented comment loses nothing either.
        return extended::IsTxtComment(text) ? TxtLine::kNothing : TxtLine::kUnreadable;
    }

    template <typename Sink>
    void ScanTxt(View line, Sink& sink) {
        View name;
        View addresses;
        const TxtLine kind = ReadTxtLine(line, name, addresses);
        if (kind == TxtLine::kChannel) {
            View rest;
            View address = addresses;
            // Most addresses hold neither a backup's '#' nor a label's '$':
            // told with one search.
            if (text::FindUnits(addresses.data(), 0, addresses.size(), CharT('#'), CharT('$')) !=
                addresses.size()) {
                address = extended::FirstTxtAddress(addresses, rest);
                if (extended::HasAddressLabel(address) && !sameForm_) {
                    report_[Dropped::kAddressLabel].Add(line_);
                }
            }
            WriteChannel(name, Address<CharT>{{}, address}, View(heading_), sink);
            while (!rest.empty()) {
                address = extended::FirstTxtAddress(rest, rest);
                WriteBackup(name, Address<CharT>{{}, address}, View(heading_), sink);
            }
        } else if (kind == TxtLine::kHeading) {
            heading_.assign(name);
        } else if (kind == TxtLine::kUnreadable) {
            LineLeftOut();
        }
    }

    void EntryLeftOut(std::size_t lineNumber) {
        ++report_.entriesWithoutAddress;
        NoteLeftOut(lineNumber);
    }

    void LineLeftOut() {
        ++report_.unreadableLines;
        NoteLeftOut(line_);
    }

    // An entry is known to be left out only once lines after it were read,
    // so the lines kept are the first ones, not the first noted.
    void NoteLeftOut(std::size_t lineNumber) {
        std::vector<std::size_t>& lines = report_.leftOutLines;
        if (lines.size() == ReadReport::kLeftOutLinesKept && lineNumber > lines.back()) {
            return;
        }
        lines.insert(std::upper_bound(lines.begin(), lines.end(), lineNumber), lineNumber);
        if (lines.size() > ReadReport::kLeftOutLinesKept) {
            lines.pop_back();
        }
    }

    // The extended reading's writer: groups go to TXT as a heading before
    // each run of channels of one group (an empty heading, ",#genre#", before
    // channels without one that follow a group) and to M3U as group-title;
    // DPL cannot hold them.
    template <typename Sink>
    void WriteChannel(View name, Address<CharT> address, View group, Sink& sink) {
        ++report_.channels;
        if (target_ == tfDpl && !group.empty() && !sameForm_) {
            report_[Dropped::kGroup].Add(kind_ == skM3u ? entryLine_ : line_);
        }
        WriteAddress(name, address, group, sink);
    }

    // Another address of the channel just written: an entry of its own, of
    // the same name and group.
    template <typename Sink>
    void WriteBackup(View name, Address<CharT> address, View group, Sink& sink) {
        if (sameForm_) {
            return;  // it stays where it stood
        }
        ++report_.backupAddresses;
        WriteAddress(name, address, group, sink);
    }

    template <typename Sink>
    void WriteAddress(View name, Address<CharT> address, View group, Sink& sink) {
        if (sameForm_) {
            ++report_.entries;
            return;
        }
        switch (target_) {
            case tfTxt:
                ++report_.entries;
                if (joinBackups_) {
                    JoinTxt(name, address, group, sink);
                    return;
                }
                if (group != View(lastGroup_)) {
                    sink(TxtEscape(group), group, M::kTxtHeading.View());
                    lastGroup_.assign(group);
                }
                sink(TxtEscape(name), name, M::kTxtSeparator.View(), address.lead, address.rest);
                return;
            case tfM3u:
                if (!group.empty()) {
                    ++report_.entries;
                    sink(M::kM3uGroupEntry.View(), QuotableGroup(group), M::kM3uGroupEnd.View(),
                         name);
                    sink(address.lead, address.rest);
                    return;
                }
                break;
            case tfDpl:
                break;
        }
        Write(name, address, sink);
    }

    // Entries of one name and group that follow each other become one TXT
    // line, "name,url1#url2": the line is held until an entry of another
    // name or group, or the end, comes.
    template <typename Sink>
    void JoinTxt(View name, Address<CharT> address, View group, Sink& sink) {
        if (joining_ && name == View(joinedName_) && group == View(lastGroup_)) {
            joinedLine_.push_back(CharT('#'));
            joinedLine_.append(address.lead).append(address.rest);
            return;
        }
        WriteJoined(sink);
        if (group != View(lastGroup_)) {
            sink(TxtEscape(group), group, M::kTxtHeading.View());
            lastGroup_.assign(group);
        }
        joinedName_.assign(name);
        joinedLine_.assign(TxtEscape(name));
        joinedLine_.append(name).append(M::kTxtSeparator.View());
        joinedLine_.append(address.lead).append(address.rest);
        joining_ = true;
    }

    template <typename Sink>
    void WriteJoined(Sink& sink) {
        if (joining_) {
            sink(View(joinedLine_));
            joining_ = false;
        }
    }

    // What goes before a TXT name or group that would begin a comment.
    static View TxtEscape(View text) noexcept {
        return extended::IsTxtComment(text) ? M::kTxtEscape.View() : View();
    }

    // A double quote would end the attribute: it becomes an apostrophe.
    View QuotableGroup(View group) {
        if (group.find(CharT('"')) == View::npos) {
            return group;
        }
        quotable_.assign(group);
        std::replace(quotable_.begin(), quotable_.end(), CharT('"'), CharT('\''));
        return quotable_;
    }

    template <typename Sink>
    void Write(View name, Address<CharT> address, Sink& sink) {
        ++report_.entries;
        switch (target_) {
            case tfTxt:
                sink(name, M::kTxtSeparator.View(), address.lead, address.rest);
                break;
            case tfM3u:
                sink(M::kM3uEntry.View(), name);
                sink(address.lead, address.rest);
                break;
            case tfDpl: {
                const View n = number_.Next();
                sink(n, M::kDplFile.View(), address.lead, address.rest);
                sink(n, M::kDplTitle.View(), name);
                sink(n, M::kDplPlayed.View());
                break;
            }
        }
    }

    TTargetFormat target_;
    TReading reading_;
    TSourceKind from_;
    bool joinBackups_;  // TXT: entries of one name and group on one line
    ByteText bytes_;
    std::size_t loneHalves_ = 0;
    State state_;
    TSourceKind kind_ = skNone;
    bool header_ = false;
    bool otherKind_ = false;
    bool notice_ = false;
    bool entryPending_ = false;
    bool entrySeen_ = false;    // extended M3U: an entry line came before
    bool filePending_ = false;  // extended DPL: the previous line is an untitled file line
    std::ptrdiff_t count_ = 0;
    std::size_t line_ = 0;  // lines the extended reading was given
    std::ptrdiff_t failedAt_ = 0;
    std::size_t skipped_ = 0;
    // The previous line (DPL) or the pending entry's name (M3U).
    View kept_;
    ReadReport report_;
    // The pending M3U entry, beyond its name: where it stands, whether its
    // line may go on in the next, what of it the target cannot hold.
    std::size_t entryLine_ = 0;
    bool entryOpen_ = false;
    bool logo_ = false;
    bool epgId_ = false;
    bool catchup_ = false;
    bool other_ = false;
    bool duration_ = false;
    bool tvgName_ = false;
    bool sameForm_ = false;  // extended: the source is read into its own form
    bool joining_ = false;   // a TXT line of joined entries is held
    std::basic_string<CharT> joinedName_;
    std::basic_string<CharT> joinedLine_;
    // Its request-header and player-option lines.
    KindCount requestHeaders_;
    KindCount playerOptions_;
    // The M3U channel written last, whose backups may follow until the next
    // entry line: its name (held when the lines are detached) and group.
    View backupName_;
    View backupGroup_;
    std::basic_string<CharT> heldBackupName_;
    std::basic_string<CharT> backupLineGroup_;
    std::basic_string<CharT> attributeGroup_;  // its group-title
    std::basic_string<CharT> lineGroup_;       // the last #EXTGRP
    std::basic_string<CharT> heading_;         // extended TXT: the group of the lines below
    std::basic_string<CharT> lastGroup_;       // TXT result: the group of the last channel
    std::basic_string<CharT> quotable_;
    std::basic_string<CharT> held_;
    EntryNumber<CharT> number_;
};

}  // namespace detail
}  // namespace playlist
