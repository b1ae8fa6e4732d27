// How long a text pane takes to take in a whole list, laid out and painted,
// and to give it back. Run with --benchmark_repetitions=3: on a virtual
// machine the first large run often pays for memory the host has not backed
// yet.
#include <benchmark/benchmark.h>

#include <Qsci/qsciscintilla.h>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>

#include "synthetic_lists.h"
#include "ui/qt/EditorLoader.h"
#include "ui/qt/TMemo.h"
#include "window_bench.h"

namespace {

const QString& M3uText(std::size_t channels) {
    static std::map<std::size_t, QString> cache;
    QString& text = cache[channels];
    if (text.isEmpty()) {
        const std::u16string list = SyntheticChannels().M3u(channels);
        text = QString::fromUtf16(list.data(), static_cast<qsizetype>(list.size()));
    }
    return text;
}

// A pane in a shown top-level window of the form's pane size, so that setting
// its text lays out and paints as it does in the program.
struct ShownPane {
    ShownPane() {
        window.setGeometry(100, 100, 321, 429);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        memo = new ui::TMemo(&window);
        layout->addWidget(memo);
        window.show();
        QCoreApplication::processEvents();
    }

    QWidget window;
    ui::TMemo* memo = nullptr;
};

// Assistive technology starts or stops listening. Panes follow that from the
// first pane made on, so one is made first.
void Listening(bool on) {
    const ui::TMemo first;
    QAccessible::setActive(on);
}

void Report(benchmark::State& state, const QString& text, std::size_t channels) {
    // Bytes are the UTF-16 text's, as in convert_bench.
    const auto bytes = static_cast<std::int64_t>(text.size()) * 2;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(channels));
    state.counters["text_MB"] = static_cast<double>(bytes) / 1e6;
}

// A fresh pane each time: building it and tearing a large document down are
// not what is measured, so the clock runs by hand. With assistive technology
// listening (second argument 1), the pane also indexes where lines start.
void BM_SetText(benchmark::State& state) {
    const auto channels = static_cast<std::size_t>(state.range(0));
    const QString& text = M3uText(channels);
    Listening(state.range(1) != 0);
    const auto quiet = qScopeGuard([] { QAccessible::setActive(false); });
    for (auto _ : state) {
        auto pane = std::make_unique<ShownPane>();
        const auto start = Clock::now();
        pane->memo->setText(text);
        QCoreApplication::processEvents();
        state.SetIterationTime(Seconds(start, Clock::now()));
        pane.reset();
    }
    Report(state, text, channels);
}

void BM_Text(benchmark::State& state) {
    const auto channels = static_cast<std::size_t>(state.range(0));
    const QString& text = M3uText(channels);
    ShownPane pane;
    pane.memo->setText(text);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        const QString back = pane.memo->text();
        benchmark::DoNotOptimize(back.constData());
    }
    if (pane.memo->text() != text) {
        state.SkipWithError("the pane gave back other text than it was given");
    }
    Report(state, text, channels);
}

// The editor component alone taking a list's UTF-8 through its loader, in
// the blocks a pane hands it, on one thread: the least any new text of a
// pane costs, whatever the window does around it.
void BM_EditorTakes(benchmark::State& state) {
    const auto channels = static_cast<std::size_t>(state.range(0));
    const QByteArray utf8 = M3uText(channels).toUtf8();
    constexpr qsizetype kBlock = qsizetype{1} << 18;
    QsciScintillaBase maker;
    for (auto _ : state) {
        auto* loader = reinterpret_cast<ILoader*>(maker.SendScintilla(
            QsciScintillaBase::SCI_CREATELOADER, static_cast<unsigned long>(utf8.size()),
            static_cast<long>(QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE)));
        for (qsizetype at = 0; at < utf8.size(); at += kBlock) {
            loader->AddData(utf8.constData() + at, std::min(kBlock, utf8.size() - at));
        }
        maker.SendScintilla(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0UL,
                            static_cast<void*>(loader->ConvertToDocument()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * utf8.size());
    state.counters["utf8_MB"] = static_cast<double>(utf8.size()) / 1e6;
}

// Near the end of a large list, a keystroke that types a character (second
// argument 1) or moves the caret up a line (0), and the pane painted again;
// with assistive technology listening (third argument 1) or not (0).
void BM_KeyAtEndOfList(benchmark::State& state) {
    const QString& text = M3uText(static_cast<std::size_t>(state.range(0)));
    const bool typing = state.range(1) != 0;
    Listening(state.range(2) != 0);
    const auto quiet = qScopeGuard([] { QAccessible::setActive(false); });
    ShownPane pane;
    pane.memo->setText(text);
    QWidget* editor = pane.memo->editor();
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(editor, &end);
    editor->repaint();
    for (auto _ : state) {
        QKeyEvent key(QEvent::KeyPress, typing ? Qt::Key_X : Qt::Key_Up, Qt::NoModifier,
                      typing ? QStringLiteral("x") : QString());
        QApplication::sendEvent(editor, &key);
        editor->repaint();
    }
}

// One line of `mebiChars` Mi characters: a list can come as a single line of
// tens of megabytes.
const QString& LongLine(std::size_t mebiChars) {
    static std::map<std::size_t, QString> cache;
    QString& text = cache[mebiChars];
    if (text.isEmpty()) {
        const QString piece = QStringLiteral("#EXTINF:-1,央视 http://example.invalid/live/1 ");
        text.reserve(static_cast<qsizetype>(mebiChars << 20));
        while (static_cast<std::size_t>(text.size()) < (mebiChars << 20)) {
            text += piece;
        }
    }
    return text;
}

// A pane painted while scrolled along one long line, with the caret on that
// line (second argument 1) or on a short line above it (0). Each paint walks
// the whole long line, so the time grows with its length.
void BM_RepaintLongLine(benchmark::State& state) {
    const bool caretOnLongLine = state.range(1) != 0;
    const QString text = (caretOnLongLine ? QString() : QStringLiteral("a\r\n")) +
                         LongLine(static_cast<std::size_t>(state.range(0)));
    ShownPane pane;
    auto* editor = static_cast<QsciScintilla*>(pane.memo->editor());
    pane.memo->setText(text);
    QCoreApplication::processEvents();
    int column = 0;
    for (auto _ : state) {
        // Scrolled along the line, as a reader does, then painted.
        column = (column + 40) % 4000;
        editor->SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, column * 7);
        editor->viewport()->repaint();
    }
    state.counters["line_MB"] = static_cast<double>(text.size()) * 2 / 1e6;
}

// A text shown in a fresh pane, laid out and painted.
void ShowFirstTime(benchmark::State& state, const QString& text) {
    for (auto _ : state) {
        ShownPane pane;
        const auto start = Clock::now();
        pane.memo->setText(text);
        pane.memo->editor()->repaint();
        state.SetIterationTime(Seconds(start, Clock::now()));
    }
    state.counters["text_MB"] = static_cast<double>(text.size()) * 2 / 1e6;
}

// A long line shown for the first time.
void BM_ShowLongLine(benchmark::State& state) {
    ShowFirstTime(state, LongLine(static_cast<std::size_t>(state.range(0))));
}

// A page full of long lines, `range(0)` of a Mi characters each, shown for
// the first time: every line on the page is laid out.
void BM_ShowLongLines(benchmark::State& state) {
    QString text;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        text += LongLine(1) + QStringLiteral("\r\n");
    }
    ShowFirstTime(state, text);
}

// A character typed into a long line (second argument 1), or into a short
// line above it (0), and the pane painted again.
void BM_TypeInLongLine(benchmark::State& state) {
    const bool intoLongLine = state.range(1) != 0;
    const QString text = (intoLongLine ? QString() : QStringLiteral("a\r\n")) +
                         LongLine(static_cast<std::size_t>(state.range(0)));
    ShownPane pane;
    pane.memo->setText(text);
    QWidget* editor = pane.memo->editor();
    editor->repaint();
    for (auto _ : state) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(editor, &key);
        editor->repaint();
    }
    state.counters["line_MB"] = static_cast<double>(text.size()) * 2 / 1e6;
}

// End and Home in turn on one long line, and the pane painted again: the
// caret crosses the whole line each time.
void BM_EndOfLongLine(benchmark::State& state) {
    const QString& text = LongLine(static_cast<std::size_t>(state.range(0)));
    ShownPane pane;
    pane.memo->setText(text);
    QWidget* editor = pane.memo->editor();
    editor->repaint();
    bool atEnd = false;
    for (auto _ : state) {
        atEnd = !atEnd;
        QKeyEvent key(QEvent::KeyPress, atEnd ? Qt::Key_End : Qt::Key_Home, Qt::NoModifier);
        QApplication::sendEvent(editor, &key);
        editor->repaint();
    }
    state.counters["line_MB"] = static_cast<double>(text.size()) * 2 / 1e6;
}

}  // namespace

BENCHMARK(BM_ShowLongLine)
    ->Arg(1)
    ->Arg(10)
    ->Arg(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowLongLines)->Arg(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeInLongLine)->ArgsProduct({{1, 10, 40}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndOfLongLine)->Arg(1)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintLongLine)->ArgsProduct({{1, 10, 40}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyAtEndOfList)
    ->ArgsProduct({{1'000'000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetText)
    ->Args({300'000, 0})
    ->Args({1'000'000, 0})
    ->Args({1'000'000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text)->Arg(300'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorTakes)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return RunWindowBenchmarks(argc, argv);
}
