#!/usr/bin/env bash
# The window's round (round_bench) beside playlist-convert on the same lists in
# one run: N and 2N channels of UTF-8 M3U (with a mark) to DPL. Prints the
# window's open + convert against the command line's `> OUT`, the window's
# peak memory against the file, and how each grows from N to 2N channels,
# each as the median of the runs and then as their spread: a virtual
# machine's fresh memory can cost ten times more in one run than the next.
# The save is shown but left out of the ratio: its sync is the disk's.
#
# Usage: bench/window_vs_cli.sh [BUILD_DIR]
#   BUILD_DIR            a build with -DPLC_BUILD_BENCH=ON (default: build-bench, else build)
# Environment:
#   PLC_BENCH_DIR        where the lists and outputs go (default: plc-bench in the temporary folder)
#   PLC_BENCH_CHANNELS   N, channels in the smaller list (default: 1000000)
#   PLC_BENCH_RUNS       runs of each, alternating (default: 5)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

build=${1:-}
if [[ -z $build ]]; then
  for candidate in "$repo/build-bench" "$repo/build"; do
    if [[ -x $candidate/bench/round_bench ]]; then
      build=$candidate
      break
    fi
  done
fi
program=$build/cli/playlist-convert
bench=$build/bench/round_bench
[[ -x $program && -x $bench ]] || {
  echo "playlist-convert or round_bench not found; pass a build with -DPLC_BUILD_BENCH=ON" >&2
  exit 2
}
dir=${PLC_BENCH_DIR:-$(dirname "$(mktemp -u)")/plc-bench}
channels=${PLC_BENCH_CHANNELS:-1000000}
runs=${PLC_BENCH_RUNS:-5}
command -v python3 > /dev/null || { echo "python3 is missing (scripts/install-deps.sh)" >&2; exit 2; }

mkdir -p "$dir"
sizes=("$channels" "$((channels * 2))")
lists=()
for n in "${sizes[@]}"; do
  if [[ ! -f $dir/ch$n.m3u ]]; then
    echo "Making $n channels in $dir ..."
    python3 "$repo/bench/make_m3u.py" "$n" > "$dir/ch$n.m3u"
  fi
  lists+=("--list=$dir/ch$n.m3u")
done
# Lists just written are still being flushed to disk, which would slow the first runs.
sync
cat "$dir"/ch*.m3u > /dev/null

# Seconds of one command, its standard output going to $1, by bash's own
# clock: /usr/bin/time counts hundredths only.
seconds() {
  local out=$1
  shift
  local start=$EPOCHREALTIME
  "$@" > "$out"
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.4f\n", b - a }'
}

round() {
  LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen "$bench" --benchmark_filter=BM_RoundFile \
    --benchmark_min_time=0 --benchmark_format=csv "$@" 2> /dev/null
}

for n in "${sizes[@]}"; do : > "$dir/cli$n.txt"; done
: > "$dir/window.csv"
echo "M3U -> DPL, $runs runs each, alternating; the window is a fresh process each run"
for ((i = 1; i <= runs; i++)); do
  for n in "${sizes[@]}"; do
    LC_ALL=C.UTF-8 seconds "$dir/out.cli.dpl" "$program" --to dpl "$dir/ch$n.m3u" >> "$dir/cli$n.txt"
  done
  # One round per list in each process: a user's first, nothing mapped yet.
  round "${lists[@]}" | grep '^"BM_RoundFile/' >> "$dir/window.csv"
done
rm -f "$dir/out.cli.dpl"
columns=$(round "${lists[0]}" | grep '^name,')

python3 - "$dir" "$runs" "$columns" "${sizes[@]}" << 'END'
import csv, statistics, sys

folder, runs, sizes = sys.argv[1], sys.argv[2], sys.argv[4:]
columns = next(csv.reader([sys.argv[3]]))
rows = {}
for row in csv.reader(open(f"{folder}/window.csv")):
    name = row[0].split("/")[1]
    rows.setdefault(name, []).append(dict(zip(columns, row)))


def median(values):
    return statistics.median(float(v) for v in values)


m = {}
for n in sizes:
    of = rows[f"ch{n}.m3u"]
    m[n] = {key: median(r[key] for r in of)
            for key in ("open_ms", "convert_ms", "save_ms", "peak_MB", "file_MB")}
    m[n]["cli"] = median(open(f"{folder}/cli{n}.txt").read().split()) * 1e3
print(f"{'median of ' + runs + ', ms':<18}{'channels':>9}{'cli > OUT':>11}{'open':>9}"
      f"{'convert':>9}{'save':>9}{'peak MB':>9}{'file MB':>9}")
for n in sizes:
    r = m[n]
    print(f"{'':<18}{n:>9}{r['cli']:>11.1f}{r['open_ms']:>9.1f}{r['convert_ms']:>9.1f}"
          f"{r['save_ms']:>9.1f}{r['peak_MB']:>9.0f}{r['file_MB']:>9.0f}")
for n in sizes:
    r = m[n]
    both = r["open_ms"] + r["convert_ms"]
    print(f"{n} channels: window open + convert {both:.1f} ms = {both / r['cli']:.2f}x the "
          f"command line's > OUT; peak {r['peak_MB'] / r['file_MB']:.2f}x the file")
for n in sizes:
    of = rows[f"ch{n}.m3u"]
    cli = [float(v) * 1e3 for v in open(f"{folder}/cli{n}.txt").read().split()]
    both = [float(r["open_ms"]) + float(r["convert_ms"]) for r in of]
    peaks = [float(r["peak_MB"]) for r in of]
    # Runs alternate, so each window run has the command line's run beside it.
    ratios = [w / c for w, c in zip(both, cli)]
    print(f"{n} channels, lowest to highest run: command line {min(cli):.0f}-{max(cli):.0f} ms, "
          f"window open + convert {min(both):.0f}-{max(both):.0f} ms, ratio in the same run "
          f"{min(ratios):.2f}-{max(ratios):.2f}x, peak {min(peaks):.0f}-{max(peaks):.0f} MB")
a, b = m[sizes[0]], m[sizes[1]]


def whole(r):
    return r["open_ms"] + r["convert_ms"] + r["save_ms"]


print(f"{sizes[1]} against {sizes[0]} channels: command line {b['cli'] / a['cli']:.2f}x, "
      f"convert {b['convert_ms'] / a['convert_ms']:.2f}x, round {whole(b) / whole(a):.2f}x, "
      f"peak {b['peak_MB'] / a['peak_MB']:.2f}x")
END
