#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/commands/Commands.h"
#include "ui/commands/StartupFile.h"
#include "ui/win32/Application.h"
#include "ui/win32/MainF.h"

namespace {

// The arguments after the program's name, as the wide command line gives them.
std::vector<std::wstring> Arguments() {
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&LocalFree)> arguments(
        CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
    if (!arguments) {
        return {};
    }
    return std::vector<std::wstring>(arguments.get() + (count > 0 ? 1 : 0),
                                     arguments.get() + count);
}

}  // namespace

// The Windows program: the form from the system's controls, and its message
// loop. The window is aware of each monitor's density, as its manifest says
// too. A file given, as Explorer passes one it opens with the program, opens
// into the source pane as the open button would.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);

    winui::TForm1 Form1;
    Form1.Show(showCommand);
    const std::vector<std::wstring> arguments = Arguments();
    if (const std::optional<std::wstring> file = commands::StartupFile<std::wstring>(arguments)) {
        winui::Guarded([&] { commands::OpenFile(Form1, platform::Path(*file)); });
    }
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!Form1.PreTranslate(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
}
