#!/usr/bin/env bash
# The list operations against the plain conversion of the same lists, whole
# processes side by side in one run: the time of each as a ratio of the
# conversion without operations, and the peak memory of each beside the
# input's size.
#
#   1M channels of grouped M3U to DPL: --dedupe address --sort group (asked
#     within 3x of the plain conversion), and sort and --dedupe name, which
#     hold the list (asked within 3x of the input's size);
#   10 lists of 100k channels merged into a file, against their
#     concatenation converted into one (asked within 1.2x), and merged to a
#     stream;
#   filter, rename and --dedupe exact|address, which pass the list through:
#     their time at 1M, and their memory at 1M and 2M channels whose second
#     million repeats the first (the same keys), which stays where it is.
#
# Runs alternate; medians of the times, the largest peak. Given two
# programs (a build before a change and after it), each row shows both.
# Usage: bench/workbench_vs_plain.sh [PROGRAM [OTHER_PROGRAM]]
#   PROGRAM              default: build/cli/playlist-convert
# Environment:
#   PLC_BENCH_DIR        where the lists and outputs go (default: plc-workbench in the temporary folder)
#   PLC_BENCH_RUNS       runs of each (default: 5)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
programs=("${1:-$repo/build/cli/playlist-convert}")
[[ $# -ge 2 ]] && programs+=("$2")
for program in "${programs[@]}"; do
  [[ -x $program ]] || { echo "$program: not found; pass the path of playlist-convert" >&2; exit 2; }
done
dir=${PLC_BENCH_DIR:-$(dirname "$(mktemp -u)")/plc-workbench}
runs=${PLC_BENCH_RUNS:-5}
for tool in python3 /usr/bin/time; do
  command -v "$tool" > /dev/null || { echo "$tool is missing (scripts/install-deps.sh)" >&2; exit 2; }
done
export LC_ALL=C.UTF-8

mkdir -p "$dir"
one=$dir/grouped-1m.m3u
two=$dir/grouped-2m.m3u
if [[ ! -f $one ]]; then
  echo "Making the lists in $dir ..."
  python3 "$repo/bench/make_m3u.py" 1000000 --grouped > "$one"
  { cat "$one"; tail -n +2 "$one"; } > "$two"
  for ((k = 0; k < 10; k++)); do
    python3 "$repo/bench/make_m3u.py" 100000 --grouped --start $((k * 100000)) > "$dir/part$k.m3u"
  done
  cat "$dir"/part[0-9].m3u > "$dir/parts.m3u"
fi
# Not parts.m3u, which part?.m3u would also name.
parts=("$dir"/part[0-9].m3u)
sync
cat "$one" "$two" "${parts[@]}" "$dir/parts.m3u" > /dev/null

# Appends "seconds peak-KiB" of one run to the file named first: the time
# to the millisecond, which time(1) does not give.
measure() {
  local into=$1 start end
  shift
  start=$EPOCHREALTIME
  /usr/bin/time -f '%M' -o "$dir/time.txt" "$@" > /dev/null
  end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" -v k="$(cat "$dir/time.txt")" 'BEGIN { printf "%.4f %d\n", b - a, k }' >> "$into"
}
median() { cut -d' ' -f1 "$1" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
peak() { cut -d' ' -f2 "$1" | sort -n | tail -1; }

names=(plain ops sort-group dedupe-name concat merge merge-stream)
declare -A command=(
  [plain]="-x --to dpl -q $one"
  [ops]="-x --to dpl -q --dedupe address --sort group $one"
  [sort-group]="-x --to dpl -q --sort group $one"
  [dedupe-name]="-x --to dpl -q --dedupe name $one"
  [concat]="-x --to dpl -q -o $dir/out.dpl $dir/parts.m3u"
  [merge]="-x --to dpl -q -o $dir/out.dpl ${parts[*]}"
  [merge-stream]="-x --to dpl -q -o - ${parts[*]}"
)
streamed=(filter rename dedupe-exact dedupe-address)
declare -A operation=(
  [filter]="--exclude-group 体育"
  [rename]="--rename (\\d+)\$=No.\$1"
  [dedupe-exact]="--dedupe exact"
  [dedupe-address]="--dedupe address"
)
for ((p = 0; p < ${#programs[@]}; p++)); do
  for name in "${names[@]}" "${streamed[@]/%/-1m}" "${streamed[@]/%/-2m}"; do
    : > "$dir/$name.$p.txt"
  done
done
echo "$runs runs of each, alternating ..."
for ((i = 1; i <= runs; i++)); do
  for ((p = 0; p < ${#programs[@]}; p++)); do
    program=${programs[p]}
    for name in "${names[@]}"; do
      # shellcheck disable=SC2086  # the options are words
      measure "$dir/$name.$p.txt" "$program" ${command[$name]}
    done
    for name in "${streamed[@]}"; do
      # shellcheck disable=SC2086
      measure "$dir/$name-1m.$p.txt" "$program" -x --to dpl -q ${operation[$name]} "$one"
      # shellcheck disable=SC2086
      measure "$dir/$name-2m.$p.txt" "$program" -x --to dpl -q ${operation[$name]} "$two"
    done
  done
done

size_kib=$(($(stat -c %s "$one") / 1024))
for ((p = 0; p < ${#programs[@]}; p++)); do
  echo "[$p] ${programs[p]}"
done
# A row's columns for each program: name, then the base its time is a ratio of.
row() {
  local line p s
  line=$(printf '%-26s' "$1")
  for ((p = 0; p < ${#programs[@]}; p++)); do
    s=$(median "$dir/$1.$p.txt")
    line+=$(awk -v s="$s" -v b="$(median "$dir/$2.$p.txt")" -v k="$(peak "$dir/$1.$p.txt")" \
      -v input="$size_kib" 'BEGIN { printf " | %6.3f %6.2fx %9d %5.2fx", s, s / b, k, k / input }')
  done
  echo "$line"
}
heading() {
  local line p
  line=$(printf '%-26s' "$1")
  for ((p = 0; p < ${#programs[@]}; p++)); do
    line+=$(printf ' | %6s %7s %9s %6s' "[$p] s" ratio "peak KiB" "x in")
  done
  echo "$line"
}
heading "1M channels ($size_kib KiB)"
row plain plain
row ops plain
row sort-group plain
row dedupe-name plain
echo
heading "10 x 100k, -o OUT"
row concat concat
row merge concat
# To a stream, a merge is held until every input is read, so that one that
# fails leaves the stream empty.
row merge-stream concat
echo
line=$(printf '%-26s' "passed through")
for ((p = 0; p < ${#programs[@]}; p++)); do
  line+=$(printf ' | %6s %7s %9s %9s %6s' "[$p] s" ratio "1M KiB" "2M KiB" growth)
done
echo "$line (the 2M repeat the 1M's keys)"
for name in "${streamed[@]}"; do
  line=$(printf '%-26s' "$name")
  for ((p = 0; p < ${#programs[@]}; p++)); do
    line+=$(awk -v s="$(median "$dir/$name-1m.$p.txt")" -v base="$(median "$dir/plain.$p.txt")" \
      -v a="$(peak "$dir/$name-1m.$p.txt")" -v b="$(peak "$dir/$name-2m.$p.txt")" \
      'BEGIN { printf " | %6.3f %6.2fx %9d %9d %5.2fx", s, s / base, a, b, b / a }')
  done
  echo "$line"
done
