#include <QTimer>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VersionNotice.h"
#include "ui/commands/StartupFile.h"
#include "ui/qt/MainF.h"
#include "ui/qt/TApplication.h"

namespace {

constexpr std::string_view kHelp = R"(Usage: Playlist-converter [--help | --version] [FILE]

Opens the window that converts TV channel lists between a TXT list
(name,address lines), an extended M3U playlist and a DPL playlist. Open a
list, pick the target format, convert, and save the result. A FILE given
is opened into the source pane as the open button would; other files and
options are ignored.

      --help     show this help and exit
      --version  show the version and exit

The manual page playlist-converter(1) says more; playlist-convert(1)
converts lists from scripts by the same rules.
)";

const std::string kVersion =
    "Playlist-converter " PLC_VERSION "\n" + std::string(kCopyrightLine) + kLicenceWords;

// --help and --version are answered before the application object exists,
// as it needs a display; the first of them counts.
std::optional<std::string_view> answerFor(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") {
            break;
        }
        if (argument == "--help") {
            return kHelp;
        }
        if (argument == "--version") {
            return kVersion;
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<std::string_view> answer = answerFor(argc, argv)) {
        // Help that could not be written, to a full disk say, fails the program.
        const bool written =
            std::fwrite(answer->data(), 1, answer->size(), stdout) == answer->size() &&
            std::fflush(stdout) == 0;
        return written ? 0 : 1;
    }
    // The window's class on X11 and its id on Wayland, which the desktop
    // entry names, whichever name the program was started by.
    QCoreApplication::setApplicationName(QStringLiteral(PLC_WINDOW_CLASS));
    QGuiApplication::setDesktopFileName(QStringLiteral(PLC_APP_ID));
    ui::TApplication app(argc, argv);
    app.MainFormOnTaskBar = true;
    ui::TForm1 Form1;
    Form1.show();
    // Qt has taken its own options out of argv by now; the name stays in the
    // system's bytes. It opens once the window is up, with the open's boxes.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (const std::optional<std::string> file = commands::StartupFile<std::string>(arguments)) {
        QTimer::singleShot(0, &Form1, app.guarded([&Form1, path = platform::Path(*file)] {
            Form1.openSourcePath(path);
        }));
    }
    return app.exec();
}
