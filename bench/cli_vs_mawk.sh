#!/usr/bin/env bash
# playlist-convert against mawk running the same rules and against cp of the
# input, whole processes side by side in one run: 1M channels of M3U to DPL and
# of TXT to M3U (the extended reading), file to file, in a UTF-8 locale (lists
# in UTF-8 with a mark) and in a GB18030 one (lists in GB18030 without a mark,
# as saved on Chinese systems). Runs alternate, medians are compared. Then the
# result through -o, the peak memory at 1M and at 10M channels, and the time at
# 10M to show it grows linearly.
#
# Usage: bench/cli_vs_mawk.sh [PROGRAM]
#   PROGRAM              default: build-c-bench/cli/playlist-convert, else build/cli/playlist-convert
# The lists come from bench/make_m3u.py and mawk runs bench/m3u2dpl.awk and
# bench/txt2m3u.awk; both results must be the same bytes (playlist-convert's
# after its UTF-8 mark). The GB18030 locale is made with localedef into the
# run's own folder and removed at the end.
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
for tool in mawk python3 localedef /usr/bin/time; do
  command -v "$tool" > /dev/null || { echo "$tool is missing (scripts/install-deps.sh)" >&2; exit 2; }
done

mkdir -p "$dir"
locales=$(mktemp -d "$dir/locales.XXXXXX")
trap 'rm -rf "$locales"' EXIT
# localedef warns of characters the charmap lacks; the locale works.
localedef -i zh_CN -f GB18030 "$locales/zh_CN.GB18030" 2> /dev/null || [[ -d $locales/zh_CN.GB18030 ]]
# Lists of each form and encoding; the list for M3U -> DPL is the M3U one.
for form in m3u txt; do
  for encoding in utf-8 gb18030; do
    list=$dir/ch$channels.$encoding.$form
    if [[ ! -f $list ]]; then
      echo "Making $channels channels of $encoding $form in $dir ..."
      python3 "$repo/bench/make_m3u.py" "$channels" --encoding "$encoding" $([[ $form == txt ]] && echo --txt) > "$list"
    fi
  done
done

# Prints "seconds peak-KiB" of one command, its standard output going to $out;
# the clock is the shell's, finer than time's hundredths, which a cp needs.
measure() {
  local out=$1 start
  shift
  start=$EPOCHREALTIME
  /usr/bin/time -f '%M' -o "$dir/time.txt" "$@" > "$out"
  echo "$(awk -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.4f", e - s }') $(cat "$dir/time.txt")"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
peak() { cut -d' ' -f2 "$1" | sort -n | tail -1; }

# One case: "name locale encoding form target awk [options]".
cases=(
  "utf8-m3u-dpl C.UTF-8 utf-8 m3u dpl m3u2dpl.awk"
  "utf8-txt-m3u C.UTF-8 utf-8 txt m3u txt2m3u.awk -x"
  "gb-m3u-dpl zh_CN.GB18030 gb18030 m3u dpl m3u2dpl.awk"
  "gb-txt-m3u zh_CN.GB18030 gb18030 txt m3u txt2m3u.awk -x"
)
for c in "${cases[@]}"; do
  read -r name _ <<< "$c"
  : > "$dir/$name.mawk.txt"
  : > "$dir/$name.pc.txt"
  : > "$dir/$name.cp.txt"
done
: > "$dir/pc-o.txt"
# Lists just written are still being flushed to disk, which would slow the first runs.
sync
cat "$dir"/ch$channels.* > /dev/null
echo "$channels channels, $runs runs each, alternating"
for ((i = 1; i <= runs; i++)); do
  for c in "${cases[@]}"; do
    read -r name locale encoding form target awk options <<< "$c"
    list=$dir/ch$channels.$encoding.$form
    LC_ALL=C measure "$dir/out.$name.mawk" mawk -f "$repo/bench/$awk" "$list" >> "$dir/$name.mawk.txt"
    measure "$dir/out.$name.pc" env LOCPATH="$locales" LC_ALL="$locale" \
      "$program" $options --to "$target" "$list" >> "$dir/$name.pc.txt"
    measure /dev/null cp "$list" "$dir/out.$name.cp" >> "$dir/$name.cp.txt"
  done
  # Through -o: the new file is written beside the old one, synced and renamed over it.
  LC_ALL=C.UTF-8 measure /dev/null "$program" --to dpl -o "$dir/out.pc-o.dpl" \
    "$dir/ch$channels.utf-8.m3u" >> "$dir/pc-o.txt"
done

echo "Checking the outputs ..."
for c in "${cases[@]}"; do
  read -r name locale encoding _ <<< "$c"
  skip=1
  [[ $encoding == utf-8 ]] && skip=4
  tail -c +$skip "$dir/out.$name.pc" | cmp - "$dir/out.$name.mawk"
done
tail -c +4 "$dir/out.pc-o.dpl" | cmp - "$dir/out.utf8-m3u-dpl.mawk"

printf '%-14s %9s %9s %9s %11s %11s %13s\n' "median of $runs" "mawk s" "pc s" "cp s" \
  "mawk / pc" "pc / cp" "pc peak KiB"
for c in "${cases[@]}"; do
  read -r name _ <<< "$c"
  mawk_s=$(cut -d' ' -f1 "$dir/$name.mawk.txt" | median)
  pc_s=$(cut -d' ' -f1 "$dir/$name.pc.txt" | median)
  cp_s=$(cut -d' ' -f1 "$dir/$name.cp.txt" | median)
  awk -v n="$name" -v m="$mawk_s" -v p="$pc_s" -v c="$cp_s" -v k="$(peak "$dir/$name.pc.txt")" 'BEGIN {
    printf "%-14s %9.3f %9.3f %9.3f %10.2fx %10.2fx %13d\n", n, m, p, c, m / p, p / (c > 0 ? c : 0.01), k }'
done
printf '%-14s %9s %9s\n' "utf8 -o OUT" "" "$(cut -d' ' -f1 "$dir/pc-o.txt" | median)"
rm -f "$dir"/out.*.cp
list=$dir/ch$channels.utf-8.m3u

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
