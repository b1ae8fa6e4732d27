// The extended reading beside the exact one, on the same generated lists and
// on lists shaped as real ones are (attributes, groups to carry): the engine over UTF-16 and UTF-8
// text, and the command-line converter's streamed UTF-8 path, bytes to bytes.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>

#include "cli/StreamConvert.h"
#include "platform/PaneText.h"
#include "platform/TextEncoding.h"
#include "playlist/ConvertPlaylist.h"
#include "playlist/ConvertText.h"
#include "support/MemoryStreams.h"
#include "synthetic_lists.h"
#include "text/LineEnds.h"

namespace {

using playlist::TReading;
using playlist::TTargetFormat;

// Compares the two readings by speed over five kinds of generated list. SourceText builds each
// list once per size and keeps it, so building stays outside the timed loops. Engine feeds the
// lines of a text straight to a LineConverter and only counts what comes out, with Utf16 and Utf8
// choosing its character type. Streamed runs the same lists as file bytes through ConvertStream.
// The registrations at the end pair lists, target formats and readings.
enum Source { kExactM3u, kRealM3u, kGroupedM3u, kTxt, kDpl };

// Digits are ASCII, so widening each char on its own already gives valid UTF-16.
std::u16string Number(std::size_t n) {
    const std::string ascii = std::to_string(n);
    return {ascii.begin(), ascii.end()};
}

// Attributes with commas in quoted values, player options between entry and
// address, as most public lists have them.
std::u16string RealM3u(std::size_t channels) {
    SyntheticChannels gen;
    std::u16string text = u"#EXTM3U x-tvg-url=\"http://epg.example-tv.net/guide.xml.gz\"\r\n";
    for (std::size_t i = 0; i < channels; ++i) {
        // Taken once because the entry writes it twice, as tvg-name and as the title after the
        // comma.
        const std::u16string name = gen.Name();
        text += u"#EXTINF:-1 tvg-id=\"ch" + Number(i) + u"\" tvg-name=\"" + name +
                u"\" tvg-logo=\"http://logo.example-tv.net/" + Number(i) +
                u".png\" group-title=\"News, HD\"," + name + u"\r\n";
        // Entries 0, 4, 8 and so on get the option line, so 100,000 channels carry 25,000 of them
        // between entry and address.
        if (i % 4 == 0) {
            text += u"#EXTVLCOPT:http-user-agent=Mozilla/5.0\r\n";
        }
        text += gen.Address() + u"\r\n";
    }
    return text;
}

// A new group every 50 channels, given by group-title and on every eighth
// entry by an #EXTGRP line, so that a TXT result has a heading per group.
std::u16string GroupedM3u(std::size_t channels) {
    SyntheticChannels gen;
    std::u16string text = u"#EXTM3U\r\n";
    for (std::size_t i = 0; i < channels; ++i) {
        const std::u16string group = u"频道 " + Number(i / 50);
        text += u"#EXTINF:-1 tvg-id=\"ch" + Number(i) + u"\"";
        if (i % 8 == 0) {
            // Appended, not inserted: GCC 12 warns of an overlap it cannot have.
            text += u',';
            text += gen.Name() + u"\r\n#EXTGRP:" + group + u"\r\n";
        } else {
            text += u" group-title=\"" + group + u"\"," + gen.Name() + u"\r\n";
        }
        text += gen.Address() + u"\r\n";
    }
    return text;
}

// A heading line comes before channels 0, 50, 100 and so on, so 120 channels give three headings,
// the last over 20 channels.
std::u16string Txt(std::size_t channels) {
    SyntheticChannels gen;
    std::u16string text;
    for (std::size_t i = 0; i < channels; ++i) {
        if (i % 50 == 0) {
            text += u"频道 " + Number(i / 50) + u",#genre#\r\n";
        }
        text += gen.Name() + u"," + gen.Address() + u"\r\n";
    }
    return text;
}

const std::u16string& SourceText(Source source, std::size_t channels) {
    static std::map<std::pair<Source, std::size_t>, std::u16string> cache;
    std::u16string& text = cache[{source, channels}];
    // An empty text means this kind and size has not been built yet. The map keeps its elements in
    // place, so a reference handed out earlier survives later insertions.
    if (text.empty()) {
        switch (source) {
            case kExactM3u:
                text = SyntheticChannels().M3u(channels);
                break;
            case kRealM3u:
                text = RealM3u(channels);
                break;
            case kGroupedM3u:
                text = GroupedM3u(channels);
                break;
            case kTxt:
                text = Txt(channels);
                break;
            case kDpl:
                text = SyntheticChannels().Dpl(channels);
                break;
        }
    }
    return text;
}

// Counts the units of the result, breaks included, and keeps nothing.
template <typename CharT>
class CountingResult final : public playlist::ResultSink<CharT> {
  public:
    CountingResult() : playlist::ResultSink<CharT>(text::CrLf<CharT>()) {}
    void Take(const playlist::ResultLines<CharT>& lines) override { units += lines.Text().size(); }
    std::size_t units = 0;
};

// The engine alone: lines in, result units counted, so that what is timed
// is the reading and the writing of entries, not where the result goes.
template <typename CharT>
void Engine(benchmark::State& state, Source source, TTargetFormat target, TReading reading) {
    const auto channels = static_cast<std::size_t>(state.range(0));
    const std::u16string& utf16 = SourceText(source, channels);
    std::basic_string<CharT> text;
    if constexpr (sizeof(CharT) == 1) {
        // Without the mark, which the stream takes off before the engine.
        text = platform::FileBytesFromText(utf16, "UTF-8").substr(3);
    } else {
        text = utf16;
    }
    for (auto _ : state) {
        CountingResult<CharT> sink;
        playlist::ConvertText(std::basic_string_view<CharT>(text), target, sink, reading);
        benchmark::DoNotOptimize(sink.units);
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * text.size() * sizeof(CharT)));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * channels));
}

void Utf16(benchmark::State& state, Source source, TTargetFormat target, TReading reading) {
    Engine<char16_t>(state, source, target, reading);
}

void Utf8(benchmark::State& state, Source source, TTargetFormat target, TReading reading) {
    Engine<char>(state, source, target, reading);
}

void Streamed(benchmark::State& state, Source source, TTargetFormat target, TReading reading) {
    const auto channels = static_cast<std::size_t>(state.range(0));
    // Unlike in Engine, the mark stays on, since the stream is what takes it off; its three bytes
    // count in the rate below.
    const std::string file = platform::FileBytesFromText(SourceText(source, channels), "UTF-8");
    for (auto _ : state) {
        // The source is used up by reading, so each pass needs its own; the file bytes are
        // prepared once, outside the clock.
        cli::MemorySource input(file, std::size_t{1} << 20);
        cli::CountingSink sink;
        cli::ConvertStream(input, sink, target, {"UTF-8", "UTF-8"}, reading);
        benchmark::DoNotOptimize(sink.Count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * channels));
}

// GB18030 into GB18030: through UTF-8 by tables (`onBytes`), or through the text.
void StreamedGb18030(benchmark::State& state, Source source, TTargetFormat target, TReading reading,
                     bool onBytes) {
    const auto channels = static_cast<std::size_t>(state.range(0));
    const std::string file = platform::FileBytesFromText(SourceText(source, channels), "GB18030");
    cli::Encodings encodings{"GB18030", "GB18030"};
    encodings.onBytes = onBytes;
    for (auto _ : state) {
        cli::MemorySource input(file, std::size_t{1} << 20);
        cli::CountingSink sink;
        cli::ConvertStream(input, sink, target, encodings, reading);
        benchmark::DoNotOptimize(sink.Count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * channels));
}

// By the clock: a streamed TXT list read into M3U is converted on several threads.
void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

using playlist::rdExact;
using playlist::rdExtended;
using playlist::tfDpl;
using playlist::tfM3u;
using playlist::tfTxt;

BENCHMARK_CAPTURE(Utf16, exact_m3u_to_dpl, kExactM3u, tfDpl, rdExact)->Apply(Sizes);
BENCHMARK_CAPTURE(Utf16, extended_m3u_to_dpl, kExactM3u, tfDpl, rdExtended)->Apply(Sizes);
BENCHMARK_CAPTURE(Utf16, extended_real_m3u_to_dpl, kRealM3u, tfDpl, rdExtended)->Apply(Sizes);
BENCHMARK_CAPTURE(Utf16, extended_real_m3u_to_m3u, kRealM3u, tfM3u, rdExtended)->Apply(Sizes);
BENCHMARK_CAPTURE(Utf16, extended_grouped_m3u_to_txt, kGroupedM3u, tfTxt, rdExtended)->Apply(Sizes);
BENCHMARK_CAPTURE(Utf16, extended_txt_to_m3u, kTxt, tfM3u, rdExtended)->Apply(Sizes);
BENCHMARK_CAPTURE(Utf16, exact_dpl_to_m3u, kDpl, tfM3u, rdExact)->Apply(Sizes);
BENCHMARK_CAPTURE(Utf16, extended_dpl_to_m3u, kDpl, tfM3u, rdExtended)->Apply(Sizes);

BENCHMARK_CAPTURE(Utf8, exact_m3u_to_dpl, kExactM3u, tfDpl, rdExact)->Apply(Sizes);
BENCHMARK_CAPTURE(Utf8, extended_m3u_to_dpl, kExactM3u, tfDpl, rdExtended)->Apply(Sizes);
BENCHMARK_CAPTURE(Utf8, extended_real_m3u_to_dpl, kRealM3u, tfDpl, rdExtended)->Apply(Sizes);
BENCHMARK_CAPTURE(Utf8, extended_real_m3u_to_m3u, kRealM3u, tfM3u, rdExtended)->Apply(Sizes);
BENCHMARK_CAPTURE(Utf8, extended_grouped_m3u_to_txt, kGroupedM3u, tfTxt, rdExtended)->Apply(Sizes);
BENCHMARK_CAPTURE(Utf8, extended_txt_to_m3u, kTxt, tfM3u, rdExtended)->Apply(Sizes);
BENCHMARK_CAPTURE(Utf8, exact_dpl_to_m3u, kDpl, tfM3u, rdExact)->Apply(Sizes);
BENCHMARK_CAPTURE(Utf8, extended_dpl_to_m3u, kDpl, tfM3u, rdExtended)->Apply(Sizes);

BENCHMARK_CAPTURE(Streamed, exact_m3u_to_dpl, kExactM3u, tfDpl, rdExact)->Apply(Sizes);
BENCHMARK_CAPTURE(Streamed, extended_m3u_to_dpl, kExactM3u, tfDpl, rdExtended)->Apply(Sizes);
BENCHMARK_CAPTURE(Streamed, extended_real_m3u_to_dpl, kRealM3u, tfDpl, rdExtended)->Apply(Sizes);
BENCHMARK_CAPTURE(Streamed, extended_real_m3u_to_m3u, kRealM3u, tfM3u, rdExtended)->Apply(Sizes);
BENCHMARK_CAPTURE(Streamed, extended_grouped_m3u_to_txt, kGroupedM3u, tfTxt, rdExtended)
    ->Apply(Sizes);
BENCHMARK_CAPTURE(Streamed, extended_txt_to_m3u, kTxt, tfM3u, rdExtended)->Apply(Sizes);

BENCHMARK_CAPTURE(StreamedGb18030, extended_txt_to_m3u, kTxt, tfM3u, rdExtended, true)
    ->Apply(Sizes);
BENCHMARK_CAPTURE(StreamedGb18030, extended_txt_to_m3u_through_text, kTxt, tfM3u, rdExtended, false)
    ->Apply(Sizes);
BENCHMARK_CAPTURE(StreamedGb18030, extended_real_m3u_to_dpl, kRealM3u, tfDpl, rdExtended, true)
    ->Apply(Sizes);
BENCHMARK_CAPTURE(StreamedGb18030, extended_real_m3u_to_dpl_through_text, kRealM3u, tfDpl,
                  rdExtended, false)
    ->Apply(Sizes);

BENCHMARK_MAIN();
