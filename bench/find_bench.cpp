// How long Find takes from the top of a list of a million channels (about
// 100 MB of UTF-8) to a channel on its last line: the search alone, and
// through the window, its pane selecting and scrolling to the match.
#include <benchmark/benchmark.h>

#include <Qsci/qsciscintilla.h>
#include <QApplication>

#include <cstdint>
#include <string>

#include "synthetic_lists.h"
#include "ui/commands/Find.h"
#include "ui/qt/MainF.h"
#include "ui/qt/PaneFind.h"
#include "ui/qt/TMemo.h"
#include "window_bench.h"

namespace {

constexpr std::size_t kChannels = 1'000'000;

const QString& ListText() {
    static const QString text = [] {
        const std::u16string list =
            SyntheticChannels().M3u(kChannels - 1) +
            u"#EXTINF:-1,最后的频道 Last Channel\r\nhttp://last.example/1\r\n";
        return QString::fromUtf16(list.data(), static_cast<qsizetype>(list.size()));
    }();
    return text;
}

const std::string& ListUtf8() {
    static const std::string text = ListText().toStdString();
    return text;
}

// The needles: Chinese, and Latin letters, whose first letter starts many
// places in the list ("l" of "live"), with and without match case.
commands::FindRequest Request(const benchmark::State& state) {
    return {state.range(0) == 0 ? "最后的频道" : "Last Channel", state.range(1) != 0, false};
}

void BM_FindText(benchmark::State& state) {
    const std::string& text = ListUtf8();
    const commands::FindRequest request = Request(state);
    for (auto _ : state) {
        const auto found = commands::FindText(text, request, {0, 0});
        if (!found || found->from < text.size() - 100) {
            state.SkipWithError("the last channel was not found");
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
    state.counters["text_MB"] = static_cast<double>(text.size()) / 1e6;
}

// The form as the user sees it, the list in its source pane and the caret
// at the top: what F3 costs, the pane's selection and scrolling included.
void BM_FindInWindow(benchmark::State& state) {
    ui::TForm1 form;
    form.show();
    form.Memo1->setText(ListText());
    QCoreApplication::processEvents();
    auto* editor = qobject_cast<QsciScintilla*>(form.Memo1->editor());
    auto* find = form.findChild<ui::PaneFind*>();
    const commands::FindRequest request = Request(state);
    for (auto _ : state) {
        state.PauseTiming();
        editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0UL);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        find->find(request);
        editor->repaint();
    }
    if (editor->selectedText() != QString::fromStdString(request.needle)) {
        state.SkipWithError("the last channel was not selected");
    }
}

}  // namespace

BENCHMARK(BM_FindText)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindInWindow)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return RunWindowBenchmarks(argc, argv);
}
