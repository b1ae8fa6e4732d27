#!/usr/bin/env bash
# playlist-convert against mawk running the same rules, whole processes side by
# side in one run: 1M channels of UTF-8 M3U (with a mark) to DPL, file to file.
# Runs alternate, medians are compared. Then the peak memory at 1M and at 10M
# channels, and the time at 10M to show it grows linearly.
#
# Usage: bench/cli_vs_mawk.sh [PROGRAM]
#   PROGRAM              default: build-c-bench/cli/playlist-convert, else build/cli/playlist-convert
# The list comes from bench/make_m3u.py and mawk runs bench/m3u2dpl.awk; both
# results must be the same bytes (playlist-convert's after its UTF-8 mark).
# Environment:
#   PLC_BENCH_DIR        where the lists and outputs go (default: plc-bench in the temporary folder)
#   PLC_BENCH_CHANNELS   channels in the list (default: 1000000)
#   PLC_BENCH_RUNS       runs of each (default: 7)
#   PLC_BENCH_LARGE      repeat the list this many times for the memory check (default: 10; 0 skips)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

program=${1:-}
if [[ -z $program ]]; then
  for candidate in "$repo/build-c-bench/cli/playlist-convert" "$repo/build/cli/playlist-convert"; do
    if [[ -x $candidate ]]; then
      program=$candidate
      break
    fi
  done
fi
[[ -x $program ]] || { echo "playlist-convert not found; pass its path" >&2; exit 2; }
dir=${PLC_BENCH_DIR:-$(dirname "$(mktemp -u)")/plc-bench}
channels=${PLC_BENCH_CHANNELS:-1000000}
runs=${PLC_BENCH_RUNS:-7}
large=${PLC_BENCH_LARGE:-10}
for tool in mawk python3 /usr/bin/time; do
  command -v "$tool" > /dev/null || { echo "$tool is missing (scripts/install-deps.sh)" >&2; exit 2; }
done

mkdir -p "$dir"
list=$dir/ch$channels.m3u
if [[ ! -f $list ]]; then
  echo "Making $channels channels in $dir ..."
  python3 "$repo/bench/make_m3u.py" "$channels" > "$list"
fi

# Prints "seconds peak-KiB" of one command, its standard output going to $out.
measure() {
  local out=$1
  shift
  /usr/bin/time -f '%e %M' -o "$dir/time.txt" "$@" > "$out"
  cat "$dir/time.txt"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: > "$dir/mawk.txt"
: > "$dir/pc.txt"
: > "$dir/pc-o.txt"
# Lists just written are still being flushed to disk, which would slow the first runs.
sync
cat "$list" > /dev/null
echo "M3U -> DPL, $channels channels ($(stat -c %s "$list") bytes), $runs runs each, alternating"
for ((i = 1; i <= runs; i++)); do
  LC_ALL=C measure "$dir/out.mawk.dpl" mawk -f "$repo/bench/m3u2dpl.awk" "$list" >> "$dir/mawk.txt"
  LC_ALL=C.UTF-8 measure "$dir/out.pc.dpl" "$program" --to dpl "$list" >> "$dir/pc.txt"
  # Through -o: the new file is written beside the old one, synced and renamed over it.
  LC_ALL=C.UTF-8 measure /dev/null "$program" --to dpl -o "$dir/out.pc-o.dpl" "$list" >> "$dir/pc-o.txt"
done

echo "Checking the outputs ..."
for out in "$dir/out.pc.dpl" "$dir/out.pc-o.dpl"; do
  tail -c +4 "$out" | cmp - "$dir/out.mawk.dpl"
done

mawk_s=$(cut -d' ' -f1 "$dir/mawk.txt" | median)
pc_s=$(cut -d' ' -f1 "$dir/pc.txt" | median)
pco_s=$(cut -d' ' -f1 "$dir/pc-o.txt" | median)
pc_kb=$(cut -d' ' -f2 "$dir/pc.txt" | sort -n | tail -1)
printf '%-44s %8s %10s\n' "whole process, median of $runs" "seconds" "peak RSS"
printf '%-44s %8s %7s KiB\n' "mawk -f m3u2dpl.awk IN > OUT" "$mawk_s" "$(cut -d' ' -f2 "$dir/mawk.txt" | sort -n | tail -1)"
printf '%-44s %8s %7s KiB\n' "playlist-convert --to dpl IN > OUT" "$pc_s" "$pc_kb"
printf '%-44s %8s %7s KiB\n' "playlist-convert --to dpl -o OUT IN" "$pco_s" "$(cut -d' ' -f2 "$dir/pc-o.txt" | sort -n | tail -1)"
awk -v m="$mawk_s" -v p="$pc_s" -v o="$pco_s" 'BEGIN {
  printf "ratio mawk / playlist-convert: %.2fx (> OUT), %.2fx (-o OUT)\n", m / p, m / o }'

if ((large > 0)); then
  big=$dir/ch${channels}x$large.m3u
  if [[ ! -f $big ]]; then
    echo "Making $large x $channels channels by repeating the list ..."
    { cat "$list"; for ((i = 1; i < large; i++)); do tail -n +2 "$list"; done; } > "$big"
  fi
  sync
  cat "$big" > /dev/null
  echo "Growth with size: to /dev/null, then to a file (the disk's write speed shows there)"
  read -r small_s small_kb < <(LC_ALL=C.UTF-8 measure /dev/null "$program" --to dpl "$list")
  read -r big_s big_kb < <(LC_ALL=C.UTF-8 measure /dev/null "$program" --to dpl "$big")
  read -r file_s file_kb < <(LC_ALL=C.UTF-8 measure "$dir/out.big.dpl" "$program" --to dpl "$big")
  rm -f "$dir/out.big.dpl"
  printf '%-44s %8s %7s KiB\n' "$channels channels > /dev/null" "$small_s" "$small_kb"
  printf '%-44s %8s %7s KiB\n' "$((channels * large)) channels > /dev/null" "$big_s" "$big_kb"
  printf '%-44s %8s %7s KiB\n' "$((channels * large)) channels > OUT" "$file_s" "$file_kb"
  for kb in "$small_kb" "$big_kb" "$file_kb"; do
    if ((kb >= 65536)); then
      echo "peak memory over 64 MiB" >&2
      exit 1
    fi
  done
fi
