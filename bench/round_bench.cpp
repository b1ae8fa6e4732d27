// The whole round in the window: open a UTF-8 M3U file, convert it to DPL and
// save the result, each phase timed on its own and the round in total, and
// how long each command holds the window's thread before it waits.
// Run with --benchmark_repetitions=5 for the median and spread (stddev, cv).
// The first round of each size is also reported on its own as "cold": it
// pays for memory the process touches for the first time, which later rounds
// may find already mapped. peak_MB is the process's peak resident memory
// during a round, the window included.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "synthetic_lists.h"
#include "ui/qt/MainF.h"
#include "ui/qt/TRadioGroup.h"
#include "window_bench.h"

namespace {

constexpr int kDpl = 2;

QTemporaryDir& WorkDir() {
    static QTemporaryDir dir;
    return dir;
}

struct SourceFile {
    QString path;
    qint64 bytes = 0;
};

// Written once per size; later rounds read it from the page cache, as a list
// just downloaded would be.
const SourceFile& M3uFile(std::size_t channels) {
    static std::map<std::size_t, SourceFile> cache;
    SourceFile& file = cache[channels];
    if (file.path.isEmpty()) {
        const std::u16string list = SyntheticChannels().M3u(channels);
        QByteArray bytes("\xEF\xBB\xBF");
        bytes += QString::fromUtf16(list.data(), static_cast<qsizetype>(list.size())).toUtf8();
        const QString path = WorkDir().filePath(QStringLiteral("source-%1.m3u").arg(channels));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
            return file;
        }
        file.path = path;
        file.bytes = bytes.size();
    }
    return file;
}

// The peak resident memory since the last ResetPeakResident(), from the
// kernel's high-water mark; 0 where the system does not tell.
void ResetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double PeakResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

// How long a command holds the window's thread before its first turn of the
// event loop, where the busy indicator's half second starts: the time the
// window looks frozen on top of that half second. A command that is over by
// then counts whole.
class HeldFor {
  public:
    HeldFor() : start_(Clock::now()) {
        QTimer::singleShot(0, [this] { firstTurn_ = Clock::now(); });
    }
    // Once the command has returned and the pending events are done.
    double seconds() const { return Seconds(start_, firstTurn_); }

  private:
    Clock::time_point start_;
    Clock::time_point firstTurn_ = start_;
};

// A fresh shown window each round; building and closing it are not measured.
// Each phase ends with the pending layout and painting done, as the user sees it.
void Rounds(benchmark::State& state, const SourceFile& source) {
    const QString resultPath = WorkDir().filePath(QStringLiteral("result.dpl"));
    static std::map<QString, bool> warmedUp;
    double open = 0;
    double convert = 0;
    double save = 0;
    double held[3] = {};
    double cold = 0;
    double peak = 0;
    for (auto _ : state) {
        QFile::remove(resultPath);
        auto form = std::make_unique<ui::TForm1>();
        form->show();
        QCoreApplication::processEvents();

        ResetPeakResident();
        const auto t0 = Clock::now();
        const HeldFor openHeld;
        form->openSourceFile(source.path);
        QCoreApplication::processEvents();
        const auto t1 = Clock::now();
        form->RadioGroup1->setItemIndex(kDpl);
        const HeldFor convertHeld;
        form->Button1Click(nullptr);
        QCoreApplication::processEvents();
        const auto t2 = Clock::now();
        const HeldFor saveHeld;
        form->saveResultFile(resultPath);
        const auto t3 = Clock::now();
        QCoreApplication::processEvents();
        held[0] += openHeld.seconds();
        held[1] += convertHeld.seconds();
        held[2] += saveHeld.seconds();
        peak = std::max(peak, PeakResidentMegabytes());

        open += Seconds(t0, t1);
        convert += Seconds(t1, t2);
        save += Seconds(t2, t3);
        state.SetIterationTime(Seconds(t0, t3));
        if (!warmedUp[source.path]) {
            warmedUp[source.path] = true;
            cold = Seconds(t0, t3);
        }
        form.reset();
    }
    if (QFileInfo(resultPath).size() <= 0) {
        state.SkipWithError("no result file was saved");
        return;
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["open_ms"] = open * 1e3 / rounds;
    state.counters["convert_ms"] = convert * 1e3 / rounds;
    state.counters["save_ms"] = save * 1e3 / rounds;
    state.counters["open_held_ms"] = held[0] * 1e3 / rounds;
    state.counters["convert_held_ms"] = held[1] * 1e3 / rounds;
    state.counters["save_held_ms"] = held[2] * 1e3 / rounds;
    state.counters["file_MB"] = static_cast<double>(source.bytes) / 1e6;
    state.counters["peak_MB"] = peak;
    if (cold > 0) {
        state.counters["cold_ms"] = cold * 1e3;
    }
    // Source file bytes per second of the whole round.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * source.bytes);
}

void BM_Round(benchmark::State& state) {
    const auto channels = static_cast<std::size_t>(state.range(0));
    const SourceFile& source = M3uFile(channels);
    if (source.path.isEmpty()) {
        state.SkipWithError("cannot write the source file");
        return;
    }
    Rounds(state, source);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(channels));
}

// Takes the --list=PATH arguments out of argv and registers a round for each.
void RegisterListFiles(int& argc, char** argv) {
    constexpr std::string_view kOption = "--list=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.rfind(kOption, 0) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        const QString path = QString::fromLocal8Bit(arg.substr(kOption.size()));
        const SourceFile source{path, QFileInfo(path).size()};
        const std::string name = "BM_RoundFile/" + QFileInfo(path).fileName().toStdString();
        benchmark::RegisterBenchmark(name.c_str(),
                                     [source](benchmark::State& state) {
                                         if (source.bytes <= 0) {
                                             state.SkipWithError("cannot read the list");
                                             return;
                                         }
                                         Rounds(state, source);
                                     })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    argc = kept;
    argv[argc] = nullptr;
}

}  // namespace

BENCHMARK(BM_Round)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Arg(2'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    RegisterListFiles(argc, argv);
    return RunWindowBenchmarks(argc, argv);
}
