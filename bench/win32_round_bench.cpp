#include <windows.h>

#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/win32/Handle.h"
#include "synthetic_lists.h"
#include "ui/commands/Commands.h"
#include "ui/win32/DialogWatch.h"
#include "ui/win32/MainF.h"

// The Windows window's round, as round_bench times the Qt one: open a UTF-8
// M3U file, convert it to DPL, save the result; each phase timed to the
// window's next idle turn, the longest the window's thread went without
// answering during it, and the process's peak memory. Google Benchmark is
// not built for Windows here, so the figures are printed plainly, one line
// per run, a fresh process for each size:
//   win32_round_bench CHANNELS

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

void PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Asks the window a question every 10 ms from a thread of its own and keeps
// the longest wait for its answer: how long the window looked frozen.
class AnswerWatch {
  public:
    explicit AnswerWatch(HWND window) : window_(window), thread_([this] { Watch(); }) {}
    AnswerWatch(const AnswerWatch&) = delete;
    AnswerWatch& operator=(const AnswerWatch&) = delete;
    // The window's thread answers the last question while the watch ends.
    ~AnswerWatch() {
        stop_ = true;
        while (!ended_) {
            PumpMessages();
            Sleep(1);
        }
        thread_.join();
    }
    // The longest wait since the last call, and starts a new span.
    double TakeLongest() { return longest_.exchange(0) / 1e3; }

  private:
    void Watch() {
        while (!stop_) {
            const auto start = Clock::now();
            DWORD_PTR result = 0;
            SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 600'000, &result);
            const auto waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            long long seen = longest_.load();
            while (waited > seen && !longest_.compare_exchange_weak(seen, waited)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ended_ = true;
    }

    HWND window_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    std::atomic<long long> longest_{0};
    std::thread thread_;
};

double PeakMegabytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

std::filesystem::path SourceFile(const std::filesystem::path& folder, std::size_t channels,
                                 std::uintmax_t& bytes) {
    const std::u16string list = SyntheticChannels().M3u(channels);
    const std::string utf8 = platform::win32::Utf8Of(std::wstring(list.begin(), list.end()));
    const std::filesystem::path path = folder / ("source-" + std::to_string(channels) + ".m3u");
    std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBF" << utf8;
    bytes = std::filesystem::file_size(path);
    return path;
}

void Round(const std::filesystem::path& folder, std::size_t channels) {
    std::uintmax_t bytes = 0;
    const std::filesystem::path source = SourceFile(folder, channels, bytes);
    const std::filesystem::path result = folder / "result.dpl";
    std::filesystem::remove(result);

    winui::TForm1 form;
    form.Show(SW_SHOWNORMAL);
    PumpMessages();
    AnswerWatch watch(form.handle());
    // The question after a save whose code page lost characters (Wine's is
    // windows-1252 unless told otherwise) is answered No as soon as it shows.
    const win32test::DialogWatch no(
        [](HWND question) { PostMessageW(question, WM_COMMAND, IDNO, 0); });
    const auto t0 = Clock::now();
    commands::OpenFile(form, source);
    PumpMessages();
    const auto t1 = Clock::now();
    const double openHeld = watch.TakeLongest();
    SendMessageW(form.RadioItems[playlist::tfDpl], BM_CLICK, 0, 0);
    commands::Convert(form);
    PumpMessages();
    const auto t2 = Clock::now();
    const double convertHeld = watch.TakeLongest();
    commands::SaveFile(form, result);
    PumpMessages();
    const auto t3 = Clock::now();
    const double saveHeld = watch.TakeLongest();
    std::printf(
        "channels=%zu file_MB=%.1f open_s=%.3f convert_s=%.3f save_s=%.3f round_s=%.3f "
        "open_held_ms=%.0f convert_held_ms=%.0f save_held_ms=%.0f peak_MiB=%.0f "
        "result_MB=%.1f\n",
        channels, static_cast<double>(bytes) / 1e6, Seconds(t0, t1), Seconds(t1, t2),
        Seconds(t2, t3), Seconds(t0, t3), openHeld * 1e3, convertHeld * 1e3, saveHeld * 1e3,
        PeakMegabytes(),
        std::filesystem::exists(result)
            ? static_cast<double>(std::filesystem::file_size(result)) / 1e6
            : 0.0);
    std::fflush(stdout);
    std::filesystem::remove(source);
    std::filesystem::remove(result);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("win32-round-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    Round(folder,
          argc > 1 ? static_cast<std::size_t>(std::wcstoull(argv[1], nullptr, 10)) : 100'000);
    std::filesystem::remove_all(folder);
    return 0;
}
