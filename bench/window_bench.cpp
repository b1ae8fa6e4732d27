#include "window_bench.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QtGlobal>

#include "ui/qt/TApplication.h"

namespace {

// The offscreen platform warns on every window shown; that line buries the
// report, other messages still get through.
QtMessageHandler g_defaultHandler = nullptr;

void QuietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!message.contains(QLatin1String("propagateSizeHints"))) {
        g_defaultHandler(type, context, message);
    }
}

}  // namespace

int RunWindowBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    g_defaultHandler = qInstallMessageHandler(QuietOffscreen);
    ui::TApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
