#!/usr/bin/env bash
# The Windows window's round (win32_round_bench, under Wine) beside the Qt
# window's (round_bench, offscreen) on the same machine, one size after the
# other: open, convert and save in seconds, the longest the window's thread
# went without answering, peak memory, and the ratio of the rounds.
#   bench/win32_vs_qt.sh WINDOWS_BUILD LINUX_BENCH_BUILD [CHANNELS...]
# WINDOWS_BUILD is configured with the mingw-w64 toolchain and
# -DPLC_BUILD_BENCH=ON, LINUX_BENCH_BUILD with -DPLC_BUILD_BENCH=ON; the
# window needs a display, which xvfb-run gives.
# PLC_BENCH_WINE_LOCALE is the locale Wine takes its code page from: by
# default zh_CN.UTF-8, code page 936, where most users of these lists are;
# C.UTF-8 gives code page 1252, which cannot hold the Chinese names, so the
# save asks its question and writes substitutes.
set -euo pipefail
cd "$(dirname "$0")/.."
win=$1
linux=$2
shift 2
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(100000 1000000)

wine_locale=${PLC_BENCH_WINE_LOCALE:-zh_CN.UTF-8}
export WINEPREFIX=$PWD/$win/wine-bench WINEDEBUG=-all TMPDIR=$PWD/$win/tmp
mkdir -p "$TMPDIR"
for n in "${sizes[@]}"; do
  qt=$(QT_QPA_PLATFORM=offscreen "$linux/bench/round_bench" \
    --benchmark_filter="BM_Round/$n/" --benchmark_min_time=0.01 --benchmark_format=json 2>/dev/null)
  windows=$(LANG=$wine_locale LC_ALL=$wine_locale xvfb-run -a bash tests/ui/win32/wine-window.sh \
    /usr/lib/wine/wine64 "$win/bench/win32_round_bench.exe" "$n" 2>/dev/null | grep -a '^channels=')
  QT_JSON=$qt WINDOWS_LINE=$windows WINE_LOCALE=$wine_locale python3 - <<'PY'
import json, os
qt = json.loads(os.environ["QT_JSON"])["benchmarks"][0]
win = dict(kv.split("=") for kv in os.environ["WINDOWS_LINE"].split())
rows = [("open s", qt["open_ms"] / 1e3, float(win["open_s"])),
        ("convert s", qt["convert_ms"] / 1e3, float(win["convert_s"])),
        ("save s", qt["save_ms"] / 1e3, float(win["save_s"])),
        ("round s", (qt["open_ms"] + qt["convert_ms"] + qt["save_ms"]) / 1e3, float(win["round_s"])),
        ("open held ms", qt["open_held_ms"], float(win["open_held_ms"])),
        ("convert held ms", qt["convert_held_ms"], float(win["convert_held_ms"])),
        ("peak MiB", qt["peak_MB"] / 1.048576, float(win["peak_MiB"]))]
print(f"{win['channels']} channels, {win['file_MB']} MB    Qt       Windows (Wine, {os.environ['WINE_LOCALE']})")
for name, a, b in rows:
    print(f"  {name:<16} {a:10.3f} {b:10.3f}")
print(f"  round ratio      {rows[3][2] / rows[3][1]:.1f}x")
PY
done
