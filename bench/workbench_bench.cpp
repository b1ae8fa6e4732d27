// The list operations over a whole list in memory, beside the plain
// conversion of the same list: what `playlist-convert -x --dedupe ... --sort`
// adds to a conversion. Lists are M3U as the extended reading writes them.
#include <benchmark/benchmark.h>

#include <string>

#include "playlist/Workbench.h"
#include "playlist/ConvertText.h"
#include "playlist/M3uList.h"
#include "support/Utf8Of.h"
#include "synthetic_lists.h"

namespace {

// Every third channel in a group of its own kind, every seventh a repeat of
// an address before it: as real lists are.
std::string GroupedList(std::size_t channels) {
    SyntheticChannels make;
    static const char* const kGroups[] = {"央视", "卫视", "体育", "电影", "News"};
    std::string text = "#EXTM3U\n";
    std::string repeated;
    for (std::size_t i = 0; i < channels; ++i) {
        text += "#EXTINF:-1 group-title=\"";
        text += kGroups[i % std::size(kGroups)];
        text += "\",";
        text += Utf8Of(make.Name());
        text += '\n';
        const std::string address = Utf8Of(make.Address());
        text += i % 7 == 6 ? repeated : address;
        text += '\n';
        if (i % 7 == 0) {
            repeated = address;
        }
    }
    return text;
}

// Counts result lines, as a sink that writes nowhere.
class Counting : public playlist::ResultSink<char> {
  public:
    void Take(const playlist::ResultLines<char>& lines) override { count += lines.Count(); }
    void TakeLong(std::span<const std::string_view>) override { ++count; }
    std::size_t count = 0;
};

void Plain(benchmark::State& state) {
    const std::string list = GroupedList(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        Counting sink;
        playlist::ConvertText(list, playlist::tfDpl, sink, playlist::rdExtended);
        benchmark::DoNotOptimize(sink.count);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
}

void DedupeAddressSortGroup(benchmark::State& state) {
    const std::string list = GroupedList(static_cast<std::size_t>(state.range(0)));
    playlist::Operations ops;
    ops.dedupe = playlist::Dedupe::kAddress;
    ops.sort = playlist::SortBy::kGroup;
    for (auto _ : state) {
        playlist::M3uList whole = playlist::ReadM3uList(list);
        const playlist::WorkbenchCounts counts = playlist::Apply(ops, whole);
        Counting sink;
        playlist::ConvertText(playlist::M3uText(whole), playlist::tfDpl, sink,
                              playlist::rdExtended);
        benchmark::DoNotOptimize(counts.out + sink.count);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(Plain)->Apply(Sizes);
BENCHMARK(DedupeAddressSortGroup)->Apply(Sizes);

BENCHMARK_MAIN();
