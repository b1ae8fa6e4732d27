// The list operations over a list in memory, beside the plain conversion of
// the same list: what `playlist-convert -x --dedupe ... --sort` adds to a
// conversion, on one thread (the program spreads it over several; see
// workbench_vs_plain.sh for whole processes and their memory). Lists are M3U
// as the extended reading writes them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "playlist/ConvertText.h"
#include "playlist/M3uList.h"
#include "playlist/Workbench.h"
#include "support/Utf8Of.h"
#include "synthetic_lists.h"

namespace {

// Every third channel in a group of its own kind, every seventh a repeat of
// an address before it: as real lists are.
std::string GroupedList(std::size_t channels, unsigned seed = 42) {
    SyntheticChannels make(seed);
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

const std::string& ListOf(std::size_t channels) {
    static std::size_t made = 0;
    static std::string list;
    if (made != channels) {
        list = GroupedList(channels);
        made = channels;
    }
    return list;
}

// Counts result lines, as a sink that writes nowhere.
class Counting : public playlist::ResultSink<char> {
  public:
    void Take(const playlist::ResultLines<char>& lines) override { count += lines.Count(); }
    void TakeLong(std::span<const std::string_view>) override { ++count; }
    std::size_t count = 0;
};

// Reads `text` a piece at a time, as the program gets it, and hands each
// batch of channels to `take`.
template <typename Take>
void ReadInPieces(std::string_view text, const Take& take) {
    std::vector<playlist::M3uChannel> batch;
    playlist::M3uReader reader(
        [&batch](playlist::M3uChannel& channel) { batch.push_back(std::move(channel)); });
    constexpr std::size_t kPiece = 1 << 20;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = std::min(text.size(), at + kPiece);
        end = end == text.size() ? end : text.rfind('\n', end) + 1;
        reader.Read(text.substr(0, end), 0);
        take(batch);
        batch.clear();
        at = end;
    }
    reader.Finish();
    take(batch);
}

void Plain(benchmark::State& state) {
    const std::string& list = ListOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        Counting sink;
        playlist::ConvertText(list, playlist::tfDpl, sink, playlist::rdExtended);
        benchmark::DoNotOptimize(sink.count);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
}

// The window's way: the list read whole, then every operation on it.
void DedupeAddressSortGroup(benchmark::State& state) {
    const std::string& list = ListOf(static_cast<std::size_t>(state.range(0)));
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

// The program's way: channels through the stream as they are read, the rest
// on the list, written in its order.
void DedupeAddressSortGroupAsRead(benchmark::State& state) {
    const std::string& list = ListOf(static_cast<std::size_t>(state.range(0)));
    playlist::Operations ops;
    ops.dedupe = playlist::Dedupe::kAddress;
    ops.sort = playlist::SortBy::kGroup;
    for (auto _ : state) {
        playlist::M3uList whole;
        playlist::ChannelStream stream(ops, true);
        std::vector<bool> kept;
        ReadInPieces(list, [&](std::vector<playlist::M3uChannel>& batch) {
            stream.Take(batch, whole, kept);
            for (std::size_t i = 0; i < batch.size(); ++i) {
                if (kept[i]) {
                    whole.channels.push_back(std::move(batch[i]));
                }
            }
        });
        std::vector<std::size_t> order;
        const playlist::WorkbenchCounts counts = playlist::ApplyRest(ops, stream, whole, &order);
        std::string text;
        playlist::WriteM3uText(
            whole, [&text](std::string_view piece) { text += piece; }, order);
        Counting sink;
        playlist::ConvertText(text, playlist::tfDpl, sink, playlist::rdExtended);
        benchmark::DoNotOptimize(counts.out + sink.count);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
}

// The operations that take one channel at a time, without the conversions:
// the list is never held.
void Streamed(benchmark::State& state) {
    const std::string& list = ListOf(1'000'000);
    playlist::Operations ops;
    switch (state.range(0)) {
        case 0:
            state.SetLabel("filter");
            ops.excludeGroups.emplace_back("体育", false);
            break;
        case 1:
            state.SetLabel("rename");
            ops.renames.push_back({platform::Pattern("(\\d+)$", false), "No.$1"});
            break;
        case 2:
            state.SetLabel("dedupe exact");
            ops.dedupe = playlist::Dedupe::kExact;
            break;
        default:
            state.SetLabel("dedupe address");
            ops.dedupe = playlist::Dedupe::kAddress;
            break;
    }
    for (auto _ : state) {
        playlist::ChannelStream stream(ops);
        std::vector<bool> kept;
        ReadInPieces(list, [&](std::vector<playlist::M3uChannel>& batch) {
            playlist::M3uList renamed;
            stream.Take(batch, renamed, kept);
        });
        benchmark::DoNotOptimize(stream.Counts().out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
}

// Ten lists merged whole (the window's way) beside their concatenation
// converted.
std::vector<std::string> TenLists() {
    std::vector<std::string> lists;
    for (unsigned i = 0; i < 10; ++i) {
        lists.push_back(GroupedList(100'000, 42 + i));
    }
    return lists;
}

void Concatenated(benchmark::State& state) {
    std::string all;
    for (const std::string& list : TenLists()) {
        all += list;
    }
    for (auto _ : state) {
        Counting sink;
        playlist::ConvertText(all, playlist::tfDpl, sink, playlist::rdExtended);
        benchmark::DoNotOptimize(sink.count);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * all.size()));
}

void Merged(benchmark::State& state) {
    const std::vector<std::string> lists = TenLists();
    std::size_t bytes = 0;
    for (const std::string& list : lists) {
        bytes += list.size();
    }
    for (auto _ : state) {
        playlist::M3uList all = playlist::ReadM3uList(lists.front());
        for (std::size_t i = 1; i < lists.size(); ++i) {
            all.Merge(playlist::ReadM3uList(lists[i]));
        }
        Counting sink;
        playlist::ConvertText(playlist::M3uText(all), playlist::tfDpl, sink, playlist::rdExtended);
        benchmark::DoNotOptimize(sink.count);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(Plain)->Apply(Sizes);
BENCHMARK(DedupeAddressSortGroup)->Apply(Sizes);
BENCHMARK(DedupeAddressSortGroupAsRead)->Apply(Sizes);
BENCHMARK(Streamed)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(Concatenated)->Unit(benchmark::kMillisecond);
BENCHMARK(Merged)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
