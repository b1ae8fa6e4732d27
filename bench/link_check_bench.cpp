// The link check against a loopback server of its own: 10,000 addresses
// over 50 hosts (ports of 127.0.0.1) whose answers each take a fixed time.
// With two connections per host the best schedule the caps allow takes
// (addresses per host / 2) answers' time; "vs_ideal" is the run against it.
// "heap_peak" is the most the check's heap grew over the run: the list of
// addresses plus a fixed amount per connection. "cancel_ms" is how long a
// cancel takes to end a check whose transfers are all waiting.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/LinkCheck.h"
#include "support/LoopbackHttpServer.h"

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kHosts = 50;
constexpr auto kAnswerTime = 20ms;

HttpReply Answer(std::string_view path, std::string_view) {
    HttpReply reply;
    reply.headers = {{"Content-Type", "video/mp2t"}};
    reply.body = std::string(1880, 'G');
    reply.delay = path.starts_with("/stall") ? 60s : kAnswerTime;
    return reply;
}

std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

void BM_CheckLinks(benchmark::State& state) {
    const std::size_t entries = static_cast<std::size_t>(state.range(0));
    LoopbackHttpServer server(kHosts, Answer);
    std::vector<std::string> addresses;
    for (std::size_t i = 0; i < entries; ++i) {
        addresses.push_back(server.Url("/live/" + std::to_string(i) + ".ts", i % kHosts));
    }
    platform::LinkCheckOptions options;
    options.perHost = 2;
    options.jobs = 2 * kHosts;
    options.slowAfter = 60s;
    const auto ideal = kAnswerTime * ((entries + kHosts * 2 - 1) / (kHosts * 2));
    std::size_t peak = 0;
    std::size_t ok = 0;
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        platform::CancelToken cancel;
        const auto started = std::chrono::steady_clock::now();
        const std::size_t before = HeapInUse();
        std::size_t most = before;
        const auto verdicts = platform::CheckLinks(
            addresses, options, cancel,
            [&](std::size_t, std::size_t) { most = std::max(most, HeapInUse()); });
        spent += std::chrono::steady_clock::now() - started;
        peak = std::max(peak, most - before);
        ok = static_cast<std::size_t>(
            std::count_if(verdicts.begin(), verdicts.end(),
                          [](const auto& v) { return v.status == platform::LinkStatus::kOk; }));
    }
    state.counters["ok"] = static_cast<double>(ok);
    state.counters["ideal_s"] = std::chrono::duration<double>(ideal).count();
    state.counters["vs_ideal"] =
        std::chrono::duration<double>(spent).count() /
        (std::chrono::duration<double>(ideal).count() * static_cast<double>(state.iterations()));
    state.counters["heap_peak"] = benchmark::Counter(
        static_cast<double>(peak), benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    state.counters["max_per_host"] = static_cast<double>(server.MostAtOnce(0));
    state.counters["connections"] = static_cast<double>(server.Connections());
}
BENCHMARK(BM_CheckLinks)
    ->Arg(2'000)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_CancelCheck(benchmark::State& state) {
    LoopbackHttpServer server(kHosts, Answer);
    std::vector<std::string> addresses;
    for (std::size_t i = 0; i < 1000; ++i) {
        addresses.push_back(server.Url("/stall/" + std::to_string(i), i % kHosts));
    }
    platform::LinkCheckOptions options;
    options.jobs = 2 * kHosts;
    double most = 0;
    for (auto _ : state) {
        platform::CancelToken cancel;
        std::atomic<std::chrono::steady_clock::time_point> cancelled{};
        std::thread canceller([&] {
            std::this_thread::sleep_for(300ms);
            cancelled = std::chrono::steady_clock::now();
            cancel.Cancel();
        });
        platform::CheckLinks(addresses, options, cancel);
        const double ms = std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now() - cancelled.load())
                              .count();
        canceller.join();
        most = std::max(most, ms);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["cancel_ms_max"] = most;
}
BENCHMARK(BM_CancelCheck)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
