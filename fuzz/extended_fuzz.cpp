// The extended reading on any input: it never fails, never finds more channels
// than there are lines that can hold one, writes as many result lines as it
// counts entries into another form (and at most one group heading before each
// TXT line), keeps
// at most a few lines of what it left out, and gives the same over UTF-8 in
// pieces as over the whole UTF-16 text. The exact reading asked for by name is the exact reading.
// The window's result text, handed on in pieces, is the same as kept whole, and its limit counts
// all of it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "playlist/AsciiFold.h"
#include "playlist/ConvertPlaylist.h"
#include "playlist/ConvertText.h"
#include "playlist/LineConverter.h"
#include "playlist/LineSplitter.h"
#include "support/FeedInPieces.h"
#include "support/Utf8Of.h"

using namespace playlist;

namespace {

struct Outcome {
    std::u16string text;
    bool notice = false;
    std::optional<std::ptrdiff_t> failedAt;
    std::ptrdiff_t lines = 0;
    ReadReport report;
    bool operator==(const Outcome&) const = default;
};

Outcome Whole(std::u16string_view source, TTargetFormat target, std::optional<TReading> reading) {
    Outcome o;
    TStringList result;
    try {
        o.notice = reading ? ConvertPlaylist(source, target, result, *reading, &o.report)
                           : ConvertPlaylist(source, target, result);
    } catch (const EStringListError& e) {
        o.failedAt = e.Index();
    }
    o.text = result.Text();
    o.lines = result.Count();
    return o;
}

// The extended reading over UTF-8 arriving `piece` bytes at a time.
std::string ByPieces(std::string_view source, TTargetFormat target, std::size_t piece,
                     ReadReport& report, TSourceKind& kind) {
    LineConverter<char> converter(target, rdExtended);
    std::string out;
    const auto sink = [&out](auto... pieces) {
        ((out += pieces), ...);
        out += "\r\n";
    };
    FeedInPieces(converter, source, piece, sink);
    converter.Finish(sink);
    report = converter.Report();
    kind = converter.SourceKind();
    return out;
}

// The window's result of the extended reading, cut at `limit` UTF-16 units,
// kept whole or handed on `flushBytes` at a time; with whether it was cut.
std::pair<std::string, bool> WindowResult(std::string_view source, TTargetFormat target,
                                          std::size_t limit,
                                          std::optional<std::size_t> flushBytes) {
    std::string handedOn;
    Utf8ResultText result =
        flushBytes
            ? Utf8ResultText(
                  limit, [&handedOn](std::string_view piece) { handedOn += piece; }, *flushBytes)
            : Utf8ResultText(limit);
    bool cut = false;
    try {
        ConvertText(source, target, result, rdExtended);
    } catch (const text::TooLargeError&) {
        cut = true;
    }
    result.Flush();
    return {handedOn + result.Text(), cut};
}

// Lines that could give an entry: M3U entry lines, TXT lines with an address
// (a scheme, or a host and port), DPL title and file lines.
std::size_t PossibleEntries(std::u16string_view text) {
    std::size_t n = 0;
    LineReader lines(text);
    std::u16string_view line;
    while (lines.Next(line)) {
        const bool m3u = playlist::FindFolded(line, "#EXTINF:") != line.npos;
        const bool txt = line.find(u':') != line.npos;
        const bool dpl = line.find(u"*title*") != line.npos || line.find(u"*file*") != line.npos;
        n += m3u || txt || dpl;
    }
    return n;
}

}  // namespace

// First byte: target (low two bits, 3 meaning no format), odd or even
// second bit for UTF-16LE or one character per byte, and the UTF-8 piece
// size (high four bits, 0 for all at once). The rest is the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const auto target = static_cast<TTargetFormat>(data[0] & 3);
    const bool utf16 = (data[0] & 4) != 0;
    const std::size_t piece = (data[0] >> 4) == 0 ? std::size_t{1} << 20 : data[0] >> 4;
    std::u16string text;
    if (utf16) {
        for (std::size_t i = 1; i + 1 < size; i += 2) {
            text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
        }
    } else {
        text.assign(data + 1, data + size);
    }

    Outcome exact = Whole(text, target, rdExact);
    exact.report = {};
    if (!(exact == Whole(text, target, std::nullopt))) {
        std::abort();
    }

    const Outcome ext = Whole(text, target, rdExtended);
    const ReadReport& r = ext.report;
    if (ext.failedAt || ext.notice || r.channels > PossibleEntries(text) ||
        r.entries != r.channels + r.backupAddresses) {
        std::abort();
    }

    // The text up to a NUL is what the whole-text reader sees.
    const std::u16string_view seen(text.c_str());
    ReadReport piecesReport;
    TSourceKind kind = skNone;
    if (ByPieces(Utf8Of(seen), target, piece, piecesReport, kind) != Utf8Of(ext.text) ||
        !(piecesReport == r)) {
        std::abort();
    }

    // Into another form, every entry is written in that form's lines; into
    // its own, the list keeps its lines.
    const TTargetFormat own = kind == skM3u ? tfM3u : kind == skDpl ? tfDpl : tfTxt;
    const std::ptrdiff_t perEntry = target == tfTxt ? 1 : target == tfM3u ? 2 : 3;
    const std::ptrdiff_t body = static_cast<std::ptrdiff_t>(r.entries) * perEntry;
    if (kind != skNone && own != target &&
        (target == tfTxt ? ext.lines < body || ext.lines > 2 * body
                         : ext.lines != body && ext.lines != body + 1)) {
        std::abort();
    }
    if (r.leftOutLines.size() != std::min(r.ChannelsLeftOut(), ReadReport::kLeftOutLinesKept) ||
        !std::is_sorted(r.leftOutLines.begin(), r.leftOutLines.end())) {
        std::abort();
    }

    const std::string seen8 = Utf8Of(seen);
    const std::size_t limit = ext.text.size() / 2;
    if (WindowResult(seen8, target, limit, std::nullopt) !=
        WindowResult(seen8, target, limit, piece)) {
        std::abort();
    }
    return 0;
}
