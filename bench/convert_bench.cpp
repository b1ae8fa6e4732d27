// Source text to result text: split, convert, join, as the convert command does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <utility>

#include "playlist/ConvertPlaylist.h"
#include "synthetic_lists.h"

// Counts live heap bytes so a run can report its peak against the source size.
namespace {
// Times whole conversions of generated lists in memory and measures how much heap they need. The
// replaced operators new and delete pass their blocks through Allocate and Release, which keep the
// two counters here. BM_Convert lowers the peak to the live count before each conversion and reads
// it afterwards, so the difference is what that conversion added.
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

// The size is kept in front of the block, since a plain delete is not told it. Its room is a whole
// max_align_t, so the address handed out stays aligned: where that is 32 bytes, a request for 100
// takes 132 and counts as 100.
void* Allocate(std::size_t size) {
    void* p = std::malloc(size + sizeof(std::max_align_t));
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    *static_cast<std::size_t*>(p) = size;
    const std::size_t live = g_live += size;
    std::size_t peak = g_peak.load();
    // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
    // has stored one at least as high.
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
    return static_cast<char*>(p) + sizeof(std::max_align_t);
}

// Null is passed over, as delete allows it; the size must be read before free takes the header.
void Release(void* p) noexcept {
    if (p != nullptr) {
        char* block = static_cast<char*>(p) - sizeof(std::max_align_t);
        g_live -= *reinterpret_cast<std::size_t*>(block);
        std::free(block);
    }
}
}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}

namespace {

enum Source { kM3u, kDpl };

const std::u16string& SourceText(Source source, std::size_t channels) {
    static std::map<std::pair<Source, std::size_t>, std::u16string> cache;
    // A map does not move its elements, so references returned earlier stay good when other sizes
    // are added.
    auto& text = cache[{source, channels}];
    if (text.empty()) {
        SyntheticChannels gen;
        text = source == kM3u ? gen.M3u(channels) : gen.Dpl(channels);
    }
    return text;
}

void BM_Convert(benchmark::State& state, Source source, playlist::TTargetFormat target) {
    const auto channels = static_cast<std::size_t>(state.range(0));
    const std::u16string& text = SourceText(source, channels);
    const std::size_t sourceBytes = text.size() * sizeof(char16_t);
    std::size_t peakOverSource = 0;
    for (auto _ : state) {
        const std::size_t before = g_live.load();
        g_peak = before;
        playlist::TStringList result;
        playlist::ConvertPlaylist(text, target, result);
        std::u16string out = result.Text();
        benchmark::DoNotOptimize(out.data());
        // The cached source was live before the loop, so it is not in this difference and is added
        // below: a 40 MB source with 100 MB more at the peak gives 3.5.
        peakOverSource = std::max(peakOverSource, g_peak.load() - before);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sourceBytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * channels));
    // Held while converting, the source text included, per byte of source text.
    state.counters["peak_x_source"] =
        static_cast<double>(peakOverSource + sourceBytes) / static_cast<double>(sourceBytes);
    state.counters["source_MB"] = static_cast<double>(sourceBytes) / 1e6;
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Convert, m3u_to_txt, kM3u, playlist::tfTxt)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Convert, m3u_to_m3u, kM3u, playlist::tfM3u)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Convert, m3u_to_dpl, kM3u, playlist::tfDpl)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Convert, dpl_to_txt, kDpl, playlist::tfTxt)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Convert, dpl_to_m3u, kDpl, playlist::tfM3u)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Convert, dpl_to_dpl, kDpl, playlist::tfDpl)->Apply(Sizes);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
