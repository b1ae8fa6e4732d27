// The streamed conversion in memory, file bytes to file bytes: the UTF-8 path
// that stays in UTF-8 against the path through UTF-16 that other encodings take.
#include <benchmark/benchmark.h>

#include <string>

#include "cli/StreamConvert.h"
#include "platform/PaneText.h"
#include "platform/TextEncoding.h"
#include "support/MemoryStreams.h"
#include "synthetic_lists.h"

namespace {

// Times ConvertStream on a generated list given as UTF-8 bytes, counting the output instead of
// keeping it. The three benchmarks differ only in list, target format and encodings, and pass
// these to Convert, which encodes the file once and then converts it with a new source and sink in
// each pass.
void Convert(benchmark::State& state, const std::u16string& list, playlist::TTargetFormat target,
             const cli::Encodings& encodings) {
    const std::string file = platform::FileBytesFromText(list, "UTF-8");
    for (auto _ : state) {
        cli::MemorySource source(file, std::size_t{1} << 20);
        cli::CountingSink sink;
        cli::ConvertStream(source, sink, target, encodings);
        benchmark::DoNotOptimize(sink.Count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

void M3uToDplUtf8(benchmark::State& state) {
    Convert(state, SyntheticChannels().M3u(static_cast<std::size_t>(state.range(0))),
            playlist::tfDpl, {"UTF-8", "UTF-8"});
}

// Only the result's encoding differs from M3uToDplUtf8, so the gap between the two also includes
// writing GB18030.
void M3uToDplThroughUtf16(benchmark::State& state) {
    Convert(state, SyntheticChannels().M3u(static_cast<std::size_t>(state.range(0))),
            playlist::tfDpl, {"UTF-8", "GB18030"});
}

// The list is built anew at each call, but before Convert starts its loop, so it is not timed.
void DplToM3uUtf8(benchmark::State& state) {
    Convert(state, SyntheticChannels().Dpl(static_cast<std::size_t>(state.range(0))),
            playlist::tfM3u, {"UTF-8", "UTF-8"});
}

}  // namespace

BENCHMARK(M3uToDplUtf8)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(M3uToDplThroughUtf16)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(DplToM3uUtf8)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
